#!/usr/bin/env bash
# Typing, selecting, copying and pasting in the main window's text area on a
# real X server or on Wayland, against the desktop's clipboard, and resizing
# the window (on X11, where the test can ask the window manager for a size).
# Usage: edit_text.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

start_desktop
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.5

xdotool type --delay 30 "line one"
keys Return
xdotool type --delay 30 "line two"
keys Tab x BackSpace
[[ $(copy_all) == $'line one\nline two\t' ]] || fail "typed text reads back as: $(clipboard | od -c | head -3)"

# Keyboard selection: three characters before the tab.
keys ctrl+End Left shift+Left shift+Left shift+Left ctrl+c
[[ $(clipboard) == "two" ]] || fail "shift+arrows selected '$(clipboard)'"

# Mouse selection: a drag along the first row from its left edge past its end.
read -r wx wy _ < <(client_rect "$id")
row0=$((wy + 21 + 38 + 2 + 7))
xdotool mousemove --sync $((wx + 5)) "$row0" mousedown 1 mousemove --sync $((wx + 300)) "$row0" mouseup 1
sleep 0.3
keys ctrl+c
[[ $(clipboard) == "line one" ]] || fail "a drag over the first row selected '$(clipboard)'"

# Text another program put on the clipboard pastes in.
printf 'from outside' | set_clipboard
sleep 0.3
keys ctrl+End ctrl+v
[[ $(copy_all) == $'line one\nline two\tfrom outside' ]] || fail "after pasting: '$(clipboard)'"

# Resizing: the text area still reaches the right edge (its scroll bar is there)
# and the status bar the bottom.
if ! on_wayland; then
    xdotool windowsize --sync "$id" 520 360
    sleep 0.6
fi
shot "$shots/edit_text.png" "$id" || fail "no screenshot"
read -r w h < <(identify -format '%w %h\n' "$shots/edit_text.png")
pixel() { convert "$shots/edit_text.png" -format "%[pixel:p{$1,$2}]" info:; }
white=$(pixel $((w / 2)) $((h / 2)))
[[ $white == "srgb(255,255,255)" || $white == "white" ]] || fail "the middle of the text area is $white"
[[ $(pixel $((w - 6)) $((h / 2))) != "$white" ]] || fail "no scroll bar at the right edge after resizing"
[[ $(pixel $((w / 2)) $((h - 4))) != "$white" ]] || fail "no status bar at the bottom after resizing"
log "typed, selected by keys and mouse, copied and pasted through the desktop's clipboard; resized to ${w}x$h"
# The text was changed: closing asks first, and No ends the program.
close_window "$id"
wait_prompt || fail "closing a changed text did not ask"
keys n
wait_for_exit "$pid" 3 || fail "did not close"
