#!/usr/bin/env bash
# Files dragged onto the window from another program open as File > Open
# would: the caption names them, a changed text is asked about first, the
# size limit holds. Text dragged into the edit area goes in at the drop point.
# The drag source is a small XDND client of the test's own.
# Usage: drop_files.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
export XDG_CONFIG_HOME=$work/config
source_py=$(dirname "${BASH_SOURCE[0]}")/xdnd_drop.py

# drop KIND VALUE [DX DY]: drags onto the window's client area, by default
# 200 pixels in from its corner (inside the edit area).
# xwininfo, since xdotool counts the frame in twice.
drop() {
    local x y
    x=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left Y: *//p')
    /usr/bin/python3 "$source_py" "$id" $((x + ${3:-200})) $((y + ${4:-200})) "$1" "$2"
}
text() { copy_all; }

printf 'first file\n' > "$work/first.txt"
printf 'second file\n' > "$work/second file.txt"
# An old file's name in Windows-1252 bytes, no UTF-8: "café.txt".
legacy=$work/$(printf 'caf\xe9.txt')
printf 'old name\n' > "$legacy"
head -c 65529 /dev/zero | tr '\0' 'w' > "$work/over.txt"

start_openbox "$DISPLAY"
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 0.4

# An unchanged text is replaced at once.
drop file "$work/first.txt" || fail "the drop of first.txt was not taken (status $?)"
sleep 0.3
[[ $(caption "$id") == "first.txt - Quillet" ]] || fail "caption after the drop: '$(caption "$id")'"
[[ $(text) == "first file" ]] || fail "the text after the drop is '$(clipboard)'"

# A changed text: the save prompt first; Cancel keeps everything, No opens.
keys ctrl+End
xdotool type --delay 20 "more"
drop file "$work/second file.txt" || fail "the drop of the second file was not taken"
wait_prompt || fail "no save prompt before the dropped file replaced a changed text"
import -window root "$shots/drop_prompt.png"
keys Escape
gone_named '^Quillet$' || fail "the prompt stayed after Cancel"
[[ $(caption "$id") == "first.txt - Quillet" ]] || fail "Cancel changed the caption to '$(caption "$id")'"
[[ $(text) == $'first file\nmore' ]] || fail "Cancel changed the text to '$(clipboard)'"
drop file "$work/second file.txt" || fail "the second drop was not taken"
wait_prompt || fail "no save prompt the second time"
keys n
gone_named '^Quillet$' || fail "the prompt stayed after No"
sleep 0.3
[[ $(caption "$id") == "second file.txt - Quillet" ]] || fail "caption after No: '$(caption "$id")'"
[[ $(text) == "second file" ]] || fail "the text after No is '$(clipboard)'"

# A name is its bytes: one that is no UTF-8 opens too.
drop file "$legacy" || fail "the drop of a file with a Windows-1252 name was not taken"
sleep 0.3
[[ $(caption "$id") == "café.txt - Quillet" ]] || fail "caption after the Windows-1252 name: '$(caption "$id")'"
[[ $(text) == "old name" ]] || fail "the text of the Windows-1252 name is '$(clipboard)'"

# The limit holds as for Open: the message, and the text and name are kept.
drop file "$work/over.txt" || fail "the drop of over.txt was not taken"
wait_prompt || fail "no message for a dropped file that is too long"
keys Return
gone_named '^Quillet$' || fail "the message stayed"
sleep 0.3  # the focus goes back to the text once the box has gone
[[ $(caption "$id") == "café.txt - Quillet" ]] || fail "the refused file changed the caption to '$(caption "$id")'"
[[ $(text) == "old name" ]] || fail "the refused file changed the text to '$(clipboard)'"

# A folder is no document: the window refuses it while it is dragged.
drop file "$work"; rc=$?
[[ $rc == 2 ]] || fail "a folder drop answered $rc, not a refusal"

# Text from another program goes in where it is dropped: at the start of
# the first line here, 4 pixels into the edit area under the toolbar.
keys ctrl+End
drop text "dropped " 5 70 || fail "the text drop was not taken"
sleep 0.3
[[ $(text) == "dropped old name" ]] || fail "after the text drop the text is '$(clipboard)'"
import -window "$id" "$shots/drop_text.png"
log "dropped files opened with their names in the caption, a changed text was asked about first, the limit held, a folder was refused, dropped text went in at the point"
keys alt+f x
wait_prompt && keys n
wait_for_exit "$pid" 3 || fail "did not close"
