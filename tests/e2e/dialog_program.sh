#!/usr/bin/env bash
# The file chooser comes from the dialog program: the running editor maps
# neither Qt Widgets nor Qt PrintSupport, the chooser is transient for the
# editor, of its class and centred on it, and a dialog program killed while
# its chooser is open ends that dialog with the error message, the editor
# answering again; the next chooser starts a new one. One that dies between dialogs is reaped,
# and what a library prints on standard output does not reach the program.
# Usage: dialog_program.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT

no_widgets() {
    ! grep -qE 'libQt6(Widgets|PrintSupport)' "/proc/$pid/maps" ||
        fail "the editor maps $(grep -oE 'libQt6(Widgets|PrintSupport)[^ ]*' "/proc/$pid/maps" | sort -u | tr '\n' ' ')"
}
dialog_program() { ps --ppid "$pid" -o pid=,comm= | awk '$2 == "quillet-dialogs" { print $1 }'; }

start_openbox "$DISPLAY"
# With FC_DEBUG fontconfig prints to standard output: the dialogs must still work.
FC_DEBUG=1 "$quillet" >/dev/null 2>"$work/stderr" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 0.4
no_widgets
[[ -z $(dialog_program) ]] || fail "the dialog program runs before any dialog"

keys alt+f o
wait_named 'OpenFile' || fail "no chooser"
sleep 0.5
chooser=$(xdotool search --onlyvisible --name 'OpenFile' | head -1)
no_widgets
helper=$(dialog_program)
[[ -n $helper ]] || fail "no dialog program beside the editor"
grep -qE 'libQt6Widgets' "/proc/$helper/maps" || fail "the chooser is not the dialog program's"
[[ $(xprop -id "$chooser" WM_CLASS) == "$(xprop -id "$id" WM_CLASS)" ]] ||
    fail "the chooser's class is not the editor's: $(xprop -id "$chooser" WM_CLASS)"
[[ $(xprop -id "$chooser" WM_TRANSIENT_FOR) == *"$(printf '0x%x' "$id")"* ]] ||
    fail "the chooser is not transient for the editor: $(xprop -id "$chooser" WM_TRANSIENT_FOR)"
[[ $(xdotool getwindowfocus) == "$chooser" ]] || fail "the chooser does not have the keyboard"
centre() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^[XY]=/ { p[$1] = $2 } /^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } END { print p["X"] + w / 2, p["Y"] + h / 2 }'; }
read -r ex ey < <(centre "$id")
read -r cx cy < <(centre "$chooser")
awk -v a="$ex" -v b="$ey" -v c="$cx" -v d="$cy" 'BEGIN { exit !((a - c) ^ 2 < 2500 && (b - d) ^ 2 < 2500) }' ||
    fail "the chooser is not centred on the editor: $cx,$cy against $ex,$ey"

# Killed with its chooser open: the chooser goes, the message says why.
kill -KILL "$helper"
wait_prompt || fail "no message after the dialog program died"
keys Return
gone_named '^Quillet$' || fail "the message stayed"
xdotool type --delay 30 "still here"
[[ $(copy_all) == "still here" ]] || fail "the editor does not answer after the failed dialog"

keys alt+f o
wait_prompt || fail "no question about the typed text"
keys n
wait_named 'OpenFile' || fail "no chooser from a new dialog program"
[[ -n $(dialog_program) && $(dialog_program) != "$helper" ]] || fail "no new dialog program"
keys Escape
gone_named 'OpenFile' || fail "the chooser stayed after Escape"
no_widgets

# One that dies between dialogs is reaped at once, and the next starts anew.
helper=$(dialog_program)
kill -KILL "$helper"
sleep 1
[[ -z $(ps --ppid "$pid" -o stat= | grep Z) ]] || fail "the dead dialog program stays a zombie of the editor"
keys alt+f o
wait_prompt || fail "no question about the typed text"
keys n
wait_named 'OpenFile' || fail "no chooser after the dialog program died between dialogs"
keys Escape
gone_named 'OpenFile' || fail "the chooser stayed after Escape"

# The dialog program ends with the editor.
helper=$(dialog_program)
wmctrl -i -c "$id"
wait_prompt || fail "no question about the typed text at the end"
keys n
wait_for_exit "$pid" 5 || fail "the editor did not end"
for ((i = 0; i < 30; i++)); do kill -0 "$helper" 2>/dev/null || break; sleep 0.1; done
kill -0 "$helper" 2>/dev/null && fail "the dialog program outlived the editor"
log "ok"
