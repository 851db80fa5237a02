#!/usr/bin/env bash
# Another program changes the open file while Quillet runs: coming back to
# the window offers to reload it and Yes shows the new text; Save after a
# change asks first, No leaves the other program's version and Yes writes
# ours; Quillet's own saves ask nothing. On a real X server or on Wayland.
# Usage: changed_on_disk.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
prompt_window() { find_named '^Quillet$' | head -n 1; }
# To the second window and its keyboard; on Wayland by a click into its far
# corner, which the first does not cover where the desktop puts them.
go_away() {
    if on_wayland; then
        local x y w h
        read -r x y w h < <(client_rect "$other_id")
        xdotool mousemove --sync $((x + w - 40)) $((y + h - 40)) click 1
        sleep 0.4
    else
        activate "$other_id"
        sleep 0.4
    fi
}
no_prompt_for() {
    sleep "$1"
    [[ -z $(prompt_window) ]]
}

printf 'first version' >"$work/doc.txt"
start_desktop
start_program "$work/doc.txt"
id=$(wait_for_window '^doc.txt - Quillet$' 10) || fail "no window"
# A second window to go to and come back from.
"$quillet" & other=$!
lib_track_pid "$other"
other_id=$(wait_for_window '^Untitled - Quillet$' 10) || fail "no second window"
activate "$id"
sleep 0.4
[[ $(copy_all) == "first version" ]] || fail "loaded '$(clipboard)'"

# Away, the file changes, back: the offer to reload.
go_away
printf 'second version' >"$work/doc.txt"
activate "$id"
wait_prompt || fail "coming back did not offer to reload"
shot "$shots/changed_on_disk-reload.png"
keys y
gone_named '^Quillet$' || fail "the offer stayed open"
no_prompt_for 0.5 || fail "a second box after the reload"
[[ $(copy_all) == "second version" ]] || fail "after the reload the text is '$(clipboard)'"
[[ $(caption "$id") == "doc.txt - Quillet" ]] || fail "caption after the reload: '$(caption "$id")'"

# Our own save asks nothing, now or on coming back.
keys ctrl+Home
xdotool type --delay 30 "mine "
keys ctrl+s
no_prompt_for 0.5 || fail "our own save asked"
[[ $(cat "$work/doc.txt") == "mine second version" ]] || fail "saved '$(cat "$work/doc.txt")'"
go_away
activate "$id"
no_prompt_for 0.8 || fail "coming back after our own save asked"

# Changed here and there: Save asks; No keeps theirs and our text.
xdotool type --delay 30 "more "
printf 'third version, theirs' >"$work/doc.new" && mv "$work/doc.new" "$work/doc.txt"
keys ctrl+s
wait_prompt || fail "Save after the other program's change did not ask"
shot "$shots/changed_on_disk-save.png"
keys n
gone_named '^Quillet$' || fail "the question stayed open"
no_prompt_for 0.5 || fail "another box after No"
[[ $(cat "$work/doc.txt") == "third version, theirs" ]] || fail "No wrote '$(cat "$work/doc.txt")'"
[[ $(copy_all) == "mine more second version" ]] || fail "after No the text is '$(clipboard)'"
keys ctrl+End
keys ctrl+s
wait_prompt || fail "the second Save did not ask again"
keys y
gone_named '^Quillet$' || fail "the question stayed open after Yes"
[[ $(cat "$work/doc.txt") == "mine more second version" ]] || fail "Yes wrote '$(cat "$work/doc.txt")'"

close_window "$id"
wait_for_exit "$pid" 3 || fail "did not close after the save"
close_window "$other_id"
wait_for_exit "$other" 3 || fail "the second window did not close"
log "reload offered and taken on coming back, our saves asked nothing, Save over another's version asked: No kept it, Yes replaced it"
