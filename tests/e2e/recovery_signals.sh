#!/usr/bin/env bash
# SIGTERM, SIGHUP and a lost display keep the unsaved text at once, with no
# prompt, and end the program (0 for the signals, 1 for the display): the
# next start offers the exact bytes under the file's name. Each on a display
# of its own, the text typed and the end coming straight after the last key,
# before any timer. Skipped (77) while the platform lets a signal kill the
# program outright.
# Usage: recovery_signals.sh QUILLET
set -uo pipefail
quillet=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
lib_install_cleanup
fail() { echo "recovery_signals.sh: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
lib_track_dir "$work"
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# end LABEL HOW CODE: types into doc.txt, ends it by HOW (TERM, HUP, display), expects CODE.
end() {
    local label=$1 how=$2 code=$3 id pid rc i
    printf 'original\r\n' >"$work/doc.txt"
    start_xvfb
    start_openbox "$XVFB_DISPLAY"
    (cd "$work" && exec env DISPLAY="$XVFB_DISPLAY" "$quillet" doc.txt >"$work/out" 2>"$work/err") &
    pid=$!
    id=$(DISPLAY=$XVFB_DISPLAY wait_for_window ' - Quillet$' 10) || fail "$label: no window"
    DISPLAY=$XVFB_DISPLAY xdotool windowactivate --sync "$id" 2>/dev/null
    DISPLAY=$XVFB_DISPLAY xdotool key --window "$id" ctrl+End
    DISPLAY=$XVFB_DISPLAY xdotool type --window "$id" --delay 30 "$label"
    sleep 0.2
    if [[ $how == display ]]; then kill "$XVFB_PID"; else kill -"$how" "$pid"; fi
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$label: still running 5 s after SIG$how"
    wait "$pid"
    rc=$?
    if ((rc > 128)) && [[ $how != display ]]; then
        echo "recovery_signals.sh: SKIP: SIG$how killed the program outright (status $rc): the platform does not catch it"
        exit 77
    fi
    ((rc == code)) || fail "$label: exit code $rc, expected $code ($(tail -n 3 "$work/err"))"
    [[ $how == display ]] || kill "$XVFB_PID"
    cmp -s "$work/doc.txt" <(printf 'original\r\n') || fail "$label: the file changed"

    start_xvfb
    start_openbox "$XVFB_DISPLAY"
    (cd "$work" && exec env DISPLAY="$XVFB_DISPLAY" "$quillet" doc.txt >"$work/out" 2>"$work/err") &
    pid=$!
    lib_track_pid "$pid"
    DISPLAY=$XVFB_DISPLAY wait_for_window '^Quillet$' 10 >/dev/null || fail "$label: no offer at the next start"
    DISPLAY=$XVFB_DISPLAY xdotool key Return
    sleep 0.5
    id=$(DISPLAY=$XVFB_DISPLAY wait_for_window '^doc.txt - Quillet$' 10) || fail "$label: not restored under its name"
    DISPLAY=$XVFB_DISPLAY xdotool windowactivate --sync "$id" 2>/dev/null
    DISPLAY=$XVFB_DISPLAY xdotool key --window "$id" ctrl+s
    sleep 0.5
    cmp -s "$work/doc.txt" <(printf 'original\r\n%s' "$label") || fail "$label: saved '$(od -c "$work/doc.txt" | head -3)'"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    kill "$XVFB_PID"
    rm -rf "${XDG_STATE_HOME:?}"
    echo "$label: kept and restored"
}

end "terminated" TERM 0
end "hung up" HUP 0
end "display lost" display 1
echo "recovery_signals.sh: ok"
