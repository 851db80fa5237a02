#!/usr/bin/env bash
# Quillet read through the desktop's accessibility bus, as a screen reader
# reads it: a session bus and an AT-SPI bus of the test's own, the program on
# the test's X server, and screen_reader.py asking and listening.
# Usage: screen_reader.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
if [[ -z ${QUILLET_OWN_BUS:-} ]]; then
    command -v dbus-run-session >/dev/null || { echo "screen_reader.sh: dbus-run-session is missing (run scripts/setup.sh)" >&2; exit 1; }
    QUILLET_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
export XDG_CONFIG_HOME=$work/config
# Qt's bridge talks to screen readers without asking whether one runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# The accessibility bus; where it is not started here, the session bus starts it on demand.
for launcher in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    if [[ -x $launcher ]]; then
        "$launcher" --launch-immediately >/dev/null 2>&1 &
        lib_track_pid $!
        break
    fi
done

start_desktop
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.4

timeout 60 /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/screen_reader.py" 2>&1 || fail "the screen reader did not read what it should"
log "read the caption, the typed text and its caret, the menus, the toolbar and the save prompt through AT-SPI, and heard the typing"
keys alt+f x
wait_prompt && keys n
wait_for_exit "$pid" 3 || fail "did not close"
