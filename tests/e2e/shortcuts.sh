#!/usr/bin/env bash
# The keyboard shortcuts with the desktop's real key events: Ctrl+S saves a
# named file at once, Ctrl+O opens the chooser, Ctrl+F, F3 and Shift+F3 find
# (F3 also from the Find dialog), Ctrl+Z and Ctrl+Y undo and redo, Ctrl with
# a digit or a sign types nothing, Ctrl+Q asks to save a changed text.
# Usage: shortcuts.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT

start_desktop
printf 'one two\nthree two\nfour two\n' >"$work/a.txt"
start_program a.txt
main_window_up || fail "no window"
sleep 0.5

# Ctrl with a digit, a sign, Return or Tab: nothing typed.
keys ctrl+End
keys ctrl+equal ctrl+plus ctrl+minus ctrl+1 ctrl+period ctrl+semicolon ctrl+Return ctrl+Tab
[[ $(copy_all) == $'one two\nthree two\nfour two' ]] || fail "Ctrl with other keys typed: '$(clipboard)'"

# Ctrl+S writes the named file there and then, no chooser.
keys ctrl+End
xdotool type --delay 30 "five"
keys ctrl+s
for ((i = 0; i < 20; i++)); do [[ $(cat "$work/a.txt") == $'one two\nthree two\nfour two\nfive' ]] && break; sleep 0.1; done
[[ $(cat "$work/a.txt") == $'one two\nthree two\nfour two\nfive' ]] || fail "Ctrl+S wrote '$(cat "$work/a.txt")'"
[[ -z $(find_named 'Save File As') ]] || fail "Ctrl+S on a named file asked for a name"

# Ctrl+O on the saved text shows the chooser at once; cancelled, nothing changes.
keys ctrl+o
wait_named 'OpenFile' || fail "Ctrl+O showed no chooser"
sleep 0.5
keys Escape
gone_named 'OpenFile' || fail "Escape left the chooser open"

# Ctrl+Z takes the typing back, Ctrl+Y and Ctrl+Shift+Z put it back.
keys ctrl+z
[[ $(copy_all) == $'one two\nthree two\nfour two' ]] || fail "Ctrl+Z left '$(clipboard)'"
keys ctrl+y
[[ $(copy_all) == $'one two\nthree two\nfour two\nfive' ]] || fail "Ctrl+Y left '$(clipboard)'"
keys ctrl+z ctrl+shift+z
[[ $(copy_all) == $'one two\nthree two\nfour two\nfive' ]] || fail "Ctrl+Shift+Z left '$(clipboard)'"

# Ctrl+F opens Find; Return finds; from the dialog F3 finds the next one; in
# the text F3 and Shift+F3 go down and up. Each match is marked by typing
# over it, which also shows which one it was.
keys ctrl+Home
keys ctrl+f
wait_named '^Find$' || fail "Ctrl+F opened no Find dialog"
sleep 0.3
xdotool type --delay 30 "two"
keys Return
keys F3
[[ -n $(find_named '^Find$') ]] || fail "F3 in the Find dialog closed it"
keys Escape
gone_named '^Find$' || fail "Escape left Find open"
activate "$id"
xdotool type --delay 30 "2"
[[ $(copy_all) == $'one two\nthree 2\nfour two\nfive' ]] || fail "F3 from the dialog did not find the second match: '$(clipboard)'"
keys ctrl+Home F3
xdotool type --delay 30 "1"
[[ $(copy_all) == $'one 1\nthree 2\nfour two\nfive' ]] || fail "F3 did not find the first match: '$(clipboard)'"
keys ctrl+End shift+F3
xdotool type --delay 30 "3"
[[ $(copy_all) == $'one 1\nthree 2\nfour 3\nfive' ]] || fail "Shift+F3 did not find the last match upward: '$(clipboard)'"
[[ -z $(find_named '^Find$') ]] || fail "F3 or Shift+F3 opened the dialog"

# A layout without Latin letters keeps the shortcuts on the same keys:
# Ctrl with the Russian letter on Z's key undoes (X11, where the test may
# set the layout).
if ! on_wayland; then
    layout=$(setxkbmap -query | awk '/^layout:/ {print $2}')
    setxkbmap ru
    keys ctrl+Cyrillic_ya
    setxkbmap "${layout:-us}"
    [[ $(copy_all) == $'one 1\nthree 2\nfour two\nfive' ]] || fail "Ctrl+Z on a Russian layout left '$(clipboard)'"
fi

# Ctrl+Q with a changed text asks first; Cancel keeps the program.
activate "$id"
keys ctrl+q
wait_prompt || fail "Ctrl+Q with a changed text did not ask to save"
shot "$shots/shortcuts_quit_prompt.png"
keys Escape
gone_named '^Quillet$' || fail "Cancel left the prompt up"
kill -0 "$pid" 2>/dev/null || fail "Cancel did not keep the program"
keys ctrl+q
wait_prompt || fail "the second Ctrl+Q did not ask"
keys n
wait_for_exit "$pid" 3 || fail "Ctrl+Q and No did not end the program"
[[ $(cat "$work/a.txt") == $'one two\nthree two\nfour two\nfive' ]] || fail "No saved anyway"
log "Ctrl+S, Ctrl+Z/Y/Shift+Z, Ctrl+F, F3, Shift+F3, Ctrl+O and Ctrl+Q answer; Ctrl with other keys types nothing"
