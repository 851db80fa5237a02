#!/usr/bin/env bash
# The menu by keyboard, word wrap from the View menu, New, and the save prompt
# on Exit, on a real X server or on Wayland.
# Usage: menus_prompt.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
# The message box, when one is open.
prompt_window() { find_named '^Quillet$' | head -n 1; }

start_desktop
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.4
[[ $(caption "$id") == "Untitled - Quillet" ]] || fail "caption is '$(caption "$id")'"

# Alt+F opens the File menu: a pop-up window of ours appears; Escape twice leaves it.
keys alt+f
import -window root "$shots/menu_file.png"
if on_wayland; then
    popups=$(weston_views | awk '$2 == "popup"' | wc -l)
else
    popups=$(xwininfo -root -children | grep -c '"quillet"' || true)
fi
keys Escape Escape

# Word wrap from the View menu keeps the text.
long=$(printf 'word%.0s ' $(seq 1 60))
xdotool type --delay 5 "$long"
keys alt+v Down Down Return
[[ $(copy_all) == "$long" ]] || fail "the text changed when wrapping was switched"
shot "$shots/wrapped.png" "$id"

# New on a changed text asks first; No empties it.
keys alt+f n
wait_prompt || fail "New did not ask about the changed text"
import -window root "$shots/prompt.png"
keys n
sleep 0.3
[[ -z $(prompt_window) ]] || fail "the prompt stayed open after No"
xdotool type --delay 20 "z"
[[ $(copy_all) == "z" ]] || fail "after New the text is '$(clipboard)'"
[[ $(caption "$id") == "Untitled - Quillet" ]] || fail "after New the caption is '$(caption "$id")'"

# Exit asks; Cancel keeps the program; No ends it with 0.
keys alt+f x
wait_prompt || fail "Exit did not ask about the changed text"
keys Escape
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "Cancel ended the program"
[[ -z $(prompt_window) ]] || fail "the prompt stayed open after Cancel"
keys alt+f x
wait_prompt || fail "Exit did not ask the second time"
keys n
wait_for_exit "$pid" 3 || fail "No did not end the program"
wait "$pid"; rc=$?
[[ $rc == 0 ]] || fail "exit code $rc after No"
log "menu by keyboard, wrap kept the text, New and Exit asked; Cancel kept the program, No ended it with 0 (pop-up windows seen: $popups)"
