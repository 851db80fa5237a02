#!/usr/bin/env bash
# Help > About on a real X server, by keys and by the mouse: the box centred
# over the main window with its product line, its information text (reached
# by Tab, selected and copied with the mouse, not changed by typing) and OK
# focused; Enter, Escape and OK close it and the main window takes the keys
# again. The box asks the desktop for a close button only. Screenshots at 96
# and at 192 dots per inch.
# Usage: about.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"; lib_cleanup' EXIT

box_window() { find_named '^About Scrivlet$' | head -n 1; }
client() { client_rect "$1"; }
open_by_keys() {
    keys alt+h a
    wait_named '^About Scrivlet$' || fail "Help > About by keys showed no box"
    sleep 0.3
}
expect_closed() {
    gone_named '^About Scrivlet$' || fail "the box stayed open after $1"
    keys ctrl+End
    xdotool type --delay 20 "$2"
    [[ $(copy_all) == "$3" ]] || fail "after $1 the main window holds '$(clipboard)', not '$3'"
}

start_desktop
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.4

# --- by keys: centred over the main window, OK focused, Enter closes it
open_by_keys
box=$(box_window)
import -window root "$shots/about-96dpi.png"
read -r mx my mw mh < <(client "$id")
read -r bx by bw bh < <(client "$box")
dx=$(((bx + bw / 2) - (mx + mw / 2))) dy=$(((by + bh / 2) - (my + mh / 2)))
# On Wayland the compositor places windows; the window properties asked of
# an X window manager have no counterpart there.
if ! on_wayland; then
    ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) || fail "the box is off the main window's centre by $dx,$dy"

    # Only a close button: the desktop is asked for no minimise or maximise box
    # and no resizing. (Openbox adds its minimise button to every dialog whatever
    # is asked; other desktops honour the request.)
    read -r _ functions decorations _ < <(xprop -id "$box" _MOTIF_WM_HINTS | sed 's/.*= //; s/,/ /g')
    ((functions & 0x20)) || fail "no close function asked for ($functions)"
    ((functions & 0x18)) && fail "minimise or maximise asked for ($functions)"
    ((decorations & 0x60)) && fail "minimise or maximise box asked for ($decorations)"
    actions=$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)
    [[ $actions == *_NET_WM_ACTION_CLOSE* ]] || fail "the box cannot be closed: $actions"
    [[ $actions == *MAXIMIZE* || $actions == *_NET_WM_ACTION_RESIZE* ]] && fail "the box can be resized: $actions"
fi

# Tab reaches the text, selecting it whole, and goes on round to OK, where
# Enter presses OK.
keys Tab ctrl+c
[[ $(clipboard) == "A small, fast editor"*"kept as it was." ]] || fail "Tab and Ctrl+C copied '$(clipboard)'"
keys Tab
keys Return
expect_closed Enter "one" "one"

# --- by the mouse: the menu, a word of the text selected and copied, OK
read -r mx my _ _ < <(client "$id")
xdotool mousemove --sync $((mx + 198)) $((my + 9)) click 1
sleep 0.4
xdotool mousemove --sync $((mx + 215)) $((my + 30)) click 1
wait_named '^About Scrivlet$' || fail "Help > About by the mouse showed no box"
sleep 0.3
box=$(box_window)
read -r bx by bw bh < <(client "$box")
# "small", the second word of the first line
xdotool mousemove --sync $((bx + 35)) $((by + 72)) click --repeat 2 --delay 80 1
sleep 0.3
keys ctrl+c
[[ $(clipboard) == small* ]] || fail "a double click on the text copied '$(clipboard)'"
xdotool type --delay 20 "zz"
keys Delete BackSpace
keys ctrl+a ctrl+c
[[ $(clipboard) == "A small, fast editor"* ]] || fail "typing changed the text: '$(clipboard)'"
xdotool mousemove --sync $((bx + bw - 45)) $((by + bh - 15)) click 1
expect_closed OK "two" "onetwo"

# --- Escape and the close box
open_by_keys
keys Escape
expect_closed Escape "3" "onetwo3"
open_by_keys
box=$(box_window)
if on_wayland; then
    close_window "$box" || fail "no close box"
else
    python3 "$(dirname "${BASH_SOURCE[0]}")/close_request.py" "$box" || fail "could not send the close request"
fi
expect_closed "the close box" "4" "onetwo34"

# Exit: no save prompt needed for the test; discard the text.
keys alt+f x
wait_prompt && keys n
wait_for_exit "$pid" 5 || fail "the program did not end"

# --- at 192 dots per inch
QT_SCALE_FACTOR=2 "$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window at 192 dpi"
activate "$id"
sleep 0.4
open_by_keys
import -window root "$shots/about-192dpi.png"
keys Return
gone_named '^About Scrivlet$' || fail "Enter did not close the box at 192 dpi"
keys alt+f x
wait_for_exit "$pid" 5 || fail "the program did not end at 192 dpi"
log "About by keys and mouse: $(on_wayland || echo "centred, ")text copied and kept, Enter, OK, Escape and close box closed it; screenshots at 96 and 192 dpi"
