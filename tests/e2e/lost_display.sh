#!/usr/bin/env bash
# When the display goes away the program ends by itself with code 1, without
# a crash or a core dump, whatever it was doing: a window manager's display
# is killed under the main window, a menu used and closed, the About box
# open, the Print dialog or the Open chooser open. What the View menu
# changed is still kept.
set -uo pipefail
quillet=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
lib_install_cleanup
fail() { echo "lost_display.sh: FAIL: $*" >&2; exit 1; }
dir=$(mktemp -d)
lib_track_dir "$dir"
export XDG_CONFIG_HOME=$dir/config

# lose LABEL KEYS...: a display of its own, the keys typed, then the display killed.
lose() {
    local label=$1 id rc i
    shift
    start_xvfb
    start_openbox "$XVFB_DISPLAY"
    (cd "$dir" && { ulimit -c unlimited 2>/dev/null; } && exec env DISPLAY="$XVFB_DISPLAY" "$quillet" >"$dir/out" 2>"$dir/err") &
    local pid=$!
    id=$(DISPLAY=$XVFB_DISPLAY wait_for_window 'Quillet$' 10) || fail "$label: no window"
    for keys in "$@"; do
        DISPLAY=$XVFB_DISPLAY xdotool key --window "$id" $keys
        sleep 0.4
    done
    kill "$XVFB_PID"
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$label: still running 5 s after its display went away"
    wait "$pid"
    rc=$?
    [[ $rc == 1 ]] || fail "$label: exit code $rc, expected 1 ($(tail -n 3 "$dir/err"))"
    compgen -G "$dir/core*" >/dev/null && fail "$label: left a core dump"
    echo "$label: exit code 1"
}

lose "idle"
lose "a menu used and closed" alt+s Escape Escape
lose "the About box open" alt+h Return
lose "the Print dialog open" alt+f p
lose "the Open chooser open" alt+f o
# Word wrap switched on from the View menu, then the display lost.
export XDG_CONFIG_HOME=$dir/wrapped
lose "word wrap switched on" alt+v Down Down Return
grep -q '"bWrapText"=dword:00000001' "$XDG_CONFIG_HOME/quillet/user.reg" 2>/dev/null ||
    fail "word wrap was not kept: $(cat "$XDG_CONFIG_HOME/quillet/user.reg" 2>&1)"
echo "lost_display.sh: ok"
