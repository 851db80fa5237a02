#!/usr/bin/env bash
# With no display reachable the program says so in one line and ends with
# code 1, without a crash or a core dump.
set -uo pipefail
quillet=$(realpath "$1")
fail() { echo "no_display.sh: FAIL: $*" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Even a run that finds no display writes its settings at the end.
export XDG_CONFIG_HOME=$dir/config

check() {
    local label=$1
    shift
    (cd "$dir" && ulimit -c unlimited && env "$@" "$quillet" >"$dir/out" 2>"$dir/err")
    local rc=$?
    [[ $rc == 1 ]] || fail "$label: exit code $rc, expected 1"
    [[ ! -s $dir/out ]] || fail "$label: printed on standard output"
    local lines
    lines=$(wc -l <"$dir/err")
    [[ $lines == 1 ]] || fail "$label: $lines lines on standard error: $(cat "$dir/err")"
    grep -qi display "$dir/err" || fail "$label: the message does not mention the display: $(cat "$dir/err")"
    compgen -G "$dir/core*" >/dev/null && fail "$label: left a core dump"
    echo "$label: $(cat "$dir/err")"
}

check "no DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
# A display number nobody serves.
n=200
while [[ -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
check "unreachable DISPLAY" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n"
# A compositor that is not there: one line naming the socket that was tried.
check "dead WAYLAND_DISPLAY" -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=quillet-nowhere XDG_RUNTIME_DIR="$dir"
grep -q "$dir/quillet-nowhere (WAYLAND_DISPLAY)" "$dir/err" || fail "the message does not name the socket: $(cat "$dir/err")"
