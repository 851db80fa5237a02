#!/usr/bin/env bash
# The desktop matches the program's windows to its menu entry: on X11 by the
# window class the entry names in StartupWMClass.
# Usage: desktop_entry.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"; lib_cleanup' EXIT
entry=$(ls "$QUILLET_ROOT"/res/desktop/*.desktop)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")

"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
class=$(xprop -id "$id" WM_CLASS | sed 's/.*= //; s/.*, "\(.*\)"/\1/')
[[ $class == "$wm_class" ]] || fail "window class '$class', the entry says '$wm_class'"
log "the window's class '$class' is the entry's StartupWMClass"
