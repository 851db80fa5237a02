#!/usr/bin/env bash
# The text area under real key events: Delete and Backspace in the middle of
# a line, Ctrl with keys that make no character, Alt+Backspace, AltGr (X11),
# selecting with Shift and the arrows (the primary selection, on X11: weston
# has none), the context menu by the right button.
# Usage: edit_keys.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

start_desktop
export XDG_CONFIG_HOME=$(mktemp -d)
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.5
primary() { timeout 5 xclip -o -selection primary 2>/dev/null; }

xdotool type --delay 30 "alpha beta gamma"
keys Home Right Right Right Right Right Right Delete
[[ $(copy_all) == 'alpha eta gamma' ]] || fail "Delete after six Rights gave '$(clipboard)'"
keys Home ctrl+Right Right Right Right BackSpace
[[ $(copy_all) == 'alpha et gamma' ]] || fail "Backspace in the middle gave '$(clipboard)'"
keys ctrl+End ctrl+BackSpace
[[ $(copy_all) == 'alpha et ' ]] || fail "Ctrl+Backspace gave '$(clipboard)'"
keys ctrl+z
[[ $(copy_all) == 'alpha et gamma' ]] || fail "undoing Ctrl+Backspace gave '$(clipboard)'"

# With Ctrl only letters and a few keys make a character, and the text takes
# none of those: these leave it as it was.
keys End ctrl+equal ctrl+plus ctrl+minus ctrl+1 ctrl+period ctrl+semicolon ctrl+Return ctrl+Tab ctrl+j
[[ $(copy_all) == 'alpha et gamma' ]] || fail "Ctrl with = + - 1 . ; Return Tab J changed the text to '$(clipboard)'"
keys End x alt+BackSpace
[[ $(copy_all) == 'alpha et gamma' ]] || fail "Alt+Backspace did not undo the x: '$(clipboard)'"
# AltGr still types the layout's character (X11: weston keeps a keymap of its own).
if ! on_wayland; then
    layout=$(setxkbmap -query | awk '/^layout:/ {print $2}')
    setxkbmap de
    keys End ISO_Level3_Shift+q ISO_Level3_Shift+e
    setxkbmap "${layout:-us}"
    # Were the release of AltGr taken for Alt alone, the menu would take the copy's keys.
    [[ $(copy_all) == 'alpha et gamma@€' ]] || fail "AltGr+Q and AltGr+E on the German layout gave '$(clipboard)'"
    keys ctrl+z
    [[ $(copy_all) == 'alpha et gamma' ]] || fail "undoing the @€ gave '$(clipboard)'"
fi

# Shift and the arrows select, and the selection is the primary one.
keys Home shift+Right shift+Right shift+Right shift+Right shift+Right
if on_wayland; then
    keys ctrl+c
    [[ $(clipboard) == 'alpha' ]] || fail "shift+Right five times selected '$(clipboard)'"
else
    [[ $(primary) == 'alpha' ]] || fail "shift+Right five times left the primary selection '$(primary)'"
fi
keys shift+Left
if on_wayland; then
    keys ctrl+c
    [[ $(clipboard) == 'alph' ]] || fail "shift+Left selected '$(clipboard)'"
else
    [[ $(primary) == 'alph' ]] || fail "shift+Left left the primary selection '$(primary)'"
fi

# The context menu at the pointer: Copy of what the keys selected.
keys End shift+ctrl+Left
read -r wx wy _ < <(client_rect "$id")
xdotool mousemove --sync $((wx + 200)) $((wy + 150)) click 3
sleep 0.5
import -window root "$shots/edit_keys_context_menu.png" 2>/dev/null
keys c
[[ $(clipboard) == 'gamma' ]] || fail "Copy from the context menu put '$(clipboard)'"
[[ $(copy_all) == 'alpha et gamma' ]] || fail "the context menu changed the text to '$(clipboard)'"
log "Delete, Backspace, Ctrl+Backspace, undo, shift-selection$(on_wayland || echo " to the primary selection") and the context menu's Copy work"

close_window "$id"
wait_prompt || fail "closing a changed text did not ask"
keys n
wait_for_exit "$pid" 3 || fail "did not close"
