#!/usr/bin/env bash
# Usage: scripts/run.sh [ARGS...]
# Builds the release program and starts it with ARGS. Without a display
# it runs once on a private Xvfb, saves build/screenshot.png of its
# window and closes it, so a headless machine can still see it.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$QUILLET_ROOT"

bash scripts/setup.sh
bash scripts/build.sh release || die "release build failed"
program=$QUILLET_ROOT/build/release/quillet
[[ -x $program ]] || die "$program was not built"

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    exec "$program" "$@"
fi

lib_install_cleanup
# A look at the program, not a use of it: the user's settings stay as they are.
lib_private_settings
start_xvfb
export DISPLAY=$XVFB_DISPLAY
# A window manager, so the window can be asked to close like a user would.
start_openbox "$DISPLAY"

# Qt must draw to the X server here, not to an offscreen buffer.
env -u QT_QPA_PLATFORM "$program" "$@" &
app=$!
lib_track_pid "$app"

if ! win=$(wait_for_window Quillet 10); then
    if ! kill -0 "$app" 2>/dev/null; then
        rc=0
        wait "$app" || rc=$?
        die "quillet exited with status $rc before showing a window"
    fi
    die "no visible Quillet window within 10 s"
fi
# Give the first paint time to land before taking the picture.
sleep 1
shot=$QUILLET_ROOT/build/screenshot.png
import -window "$win" "$shot" || die "screenshot failed"

DISPLAY=$XVFB_DISPLAY wmctrl -i -c "$win" || log "wmctrl could not ask the window to close"
rc=0
if wait_for_exit "$app" 5; then
    wait "$app" || rc=$?
    log "quillet closed, exit status $rc"
else
    log "quillet did not close within 5 s of the close request; killing it"
    rc=1
fi
echo "screenshot: $shot"
exit "$rc"
