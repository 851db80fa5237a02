#!/usr/bin/env bash
# When the compositor goes away the program ends by itself with code 1, as
# when an X display goes, without a crash or a core dump, whatever it was
# doing: idle, a menu open, the About box or the Print dialog open. What the View menu changed
# is still kept.
# Usage: lost_compositor.sh QUILLET
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

# lose LABEL KEYS...: a compositor of its own, the keys typed, then the compositor killed.
lose() {
    local label=$1 rc i start
    shift
    start_weston
    (cd "$work" && ulimit -c unlimited 2>/dev/null; start_quillet WAYLAND_DEBUG=1; wait "$pid") &
    local runner=$!
    wait_focused 10 || fail "$label: no window"
    for k in "$@"; do
        keys $k
        sleep 0.3
    done
    import -window root "$shots/$test_name-${label// /_}.png" 2>/dev/null
    start=$(date +%s%N)
    kill "$WESTON_PID"
    for ((i = 0; i < 50; i++)); do
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$runner" 2>/dev/null && fail "$label: still running 5 s after the compositor went away"
    wait "$runner"
    rc=$?
    [[ $rc == 1 ]] || fail "$label: exit code $rc, expected 1 ($(grep -v '^\[' "$work/err" | tail -n 3))"
    compgen -G "$work/core*" >/dev/null && fail "$label: left a core dump"
    log "$label: exit code 1 after $(elapsed_ms "$start") ms"
    lib_stop_pid "$XVFB_PID"
}

lose "idle"
lose "the Edit menu open" alt+e
lose "the About box open" alt+h Return
lose "the Print dialog open" alt+f p
export XDG_CONFIG_HOME=$work/wrapped
lose "word wrap switched on" alt+v Down Down Return
grep -q '"bWrapText"=dword:00000001' "$XDG_CONFIG_HOME/quillet/user.reg" 2>/dev/null ||
    fail "word wrap was not kept: $(cat "$XDG_CONFIG_HOME/quillet/user.reg" 2>&1)"
log "ok"
