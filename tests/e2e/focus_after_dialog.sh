#!/usr/bin/env bash
# The main window has the keys again as soon as a box over it closes: a
# letter typed straight after About, the save prompt and Find go into its
# text, with no click to give it the keyboard back.
# Usage: focus_after_dialog.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
trap 'lib_cleanup' EXIT

start_desktop
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.4
keys x

# What opens the box, its caption, what closes it, the letter then typed.
cases=(
    "alt+h a|^About Scrivlet$|Return|a"
    "alt+f n|^Quillet$|Escape|b"
    "alt+s f|^Find$|Escape|c"
    "alt+h a|^About Scrivlet$|Escape|d"
)
text=x
for row in "${cases[@]}"; do
    IFS='|' read -r opens name closes letter <<<"$row"
    read -ra open_keys <<<"$opens"
    keys "${open_keys[@]}"
    wait_named "$name" || fail "$opens showed no box"
    sleep 0.3
    keys "$closes"
    gone_named "$name" || fail "$closes left the box of $opens open"
    keys ctrl+End "$letter"
    text+=$letter
    [[ $(copy_all) == "$text" ]] || fail "after $opens and $closes the text is '$(clipboard)', not '$text'"
done

keys alt+f x
wait_prompt && keys n
wait_for_exit "$pid" 5 || fail "the program did not end"
log "the keys went back to the main window after ${#cases[@]} boxes closed"
