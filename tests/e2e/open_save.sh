#!/usr/bin/env bash
# Save and Open through the real file chooser on a real X server: the bytes on
# disk, the caption, the size limit.
# Usage: open_save.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT

# Types a path into the chooser's name box and accepts it.
choose() {
    wait_named "$1" || fail "the '$1' chooser did not appear"
    sleep 0.5
    keys ctrl+a
    xdotool type --delay 10 "$2"
    keys Return
    gone_named "$1" || fail "the chooser stayed open"
}

start_desktop
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.4

xdotool type --delay 30 "abc"
keys alt+f s
choose 'Save File As' "$work/abc.txt"
import -window root "$shots/after_save.png"
[[ -f $work/abc.txt ]] || fail "no file was written"
[[ $(stat -c %s "$work/abc.txt") == 3 && $(cat "$work/abc.txt") == abc ]] || fail "the file holds '$(od -c "$work/abc.txt" | head -2)'"
[[ $(caption "$id") == "abc.txt - Quillet" ]] || fail "caption after Save As: '$(caption "$id")'"

head -c 65528 /dev/zero | tr '\0' 'q' > "$work/limit.txt"
head -c 65529 /dev/zero | tr '\0' 'w' > "$work/over.txt"
keys alt+f o
choose 'OpenFile' "$work/limit.txt"
[[ $(caption "$id") == "limit.txt - Quillet" ]] || fail "caption after Open: '$(caption "$id")'"
keys ctrl+a ctrl+c
[[ $(clipboard | wc -c) == 65528 ]] || fail "the loaded text has $(clipboard | wc -c) bytes"

keys alt+f o
choose 'OpenFile' "$work/over.txt"
wait_named '^Quillet$' || fail "no message for a file that is too long"
import -window root "$shots/too_long.png"
keys Return
keys ctrl+a ctrl+c
[[ $(clipboard | head -c 5) == qqqqq ]] || fail "the previous text was not kept"
[[ $(caption "$id") == "limit.txt - Quillet" ]] || fail "caption after the refused file: '$(caption "$id")'"
log "saved 3 bytes as abc.txt, opened 65,528 bytes, refused 65,529 bytes and kept the text"
close_window "$id"
wait_for_exit "$pid" 3 || fail "did not close"
