#!/usr/bin/env bash
# A click on a box over the editor is the box's, even after a click on the
# editor behind it: Find's "not found" box closes on its OK button, and
# nothing under that spot in the editor (its toolbar's Save) is pressed.
# Usage: modal_clicks.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
trap 'lib_cleanup' EXIT

work=$(mktemp -d)
lib_track_dir "$work"
file=$work/kept.txt
printf 'kept' >"$file"
start_desktop
"$quillet" "$file" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window '^kept.txt - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.4
keys ctrl+End X

keys alt+s f
wait_named '^Find$' || fail "no Find dialog"
sleep 0.3
xdotool type --delay 40 zzqq
keys Return
wait_prompt || fail "no box saying the text was not found"
read -r ex ey ew eh <<<"$(client_rect "$id")"
xdotool mousemove --sync $((ex + ew / 2)) $((ey + eh / 2)) click 1
sleep 0.4
# Every spot of the box's lower half: its OK button spans its middle.
box=$(find_named '^Quillet$' | head -n 1)
[[ -n $box ]] || fail "the box went away on a click on the editor"
read -r bx by bw bh <<<"$(client_rect "$box")"
for dx in -30 0 30; do
    [[ -n $(find_named '^Quillet$') ]] || break
    xdotool mousemove --sync $((bx + bw / 2 + dx)) $((by + bh - 30)) click 1
    sleep 0.4
done
gone_named '^Quillet$' || fail "the box's OK button did not close it"
[[ $(cat "$file") == kept ]] || fail "a click on the box saved the file: '$(cat "$file")'"
[[ -z $(find_named '^Print$') ]] || fail "a click on the box opened the Print dialog"

keys Escape
gone_named '^Find$' || fail "Find stayed open"
keys alt+f x
wait_prompt || fail "no question about the changed text"
keys n
wait_for_exit "$pid" 5 || fail "the program did not end"
log "the box took its own click after a click on the editor; the file was left alone"
