#!/usr/bin/env bash
# The main window on a real X server: one visible top-level window captioned
# "Quillet" at a sensible default size, the window manager's caption buttons
# minimise, maximise and close, and a close request ends the process with 0.
# Usage: main_window.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
lib_install_cleanup
lib_private_settings
quillet=$1
: "${DISPLAY:?needs a display}"
fail() { log "FAIL: $*"; exit 1; }

geometry() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} /Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x, y, w, h}'; }
wm_state() { xprop -id "$1" WM_STATE | awk '/window state:/{print $3}'; }

# --- without a window manager: the bare window and a close request
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no visible window whose caption ends in ' - Quillet'"
count=$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l)
[[ $count == 1 ]] || fail "expected one visible top-level window, found $count"
read -r x y w h < <(geometry "$id")
read -r sw sh < <(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')
log "window at $x,$y size ${w}x$h on ${sw}x$sh"
((w >= sw / 2 && w <= sw && h >= sh / 2 && h <= sh)) || fail "default size ${w}x$h is not about two thirds of ${sw}x$sh"
((x >= 0 && y >= 0 && x + w <= sw && y + h <= sh)) || fail "window not on the screen"

start=$SECONDS
python3 "$(dirname "${BASH_SOURCE[0]}")/close_request.py" "$id" || fail "could not send the close request"
wait_for_exit "$pid" 3 || fail "still running 3 s after the close request"
wait "$pid"; rc=$?
[[ $rc == 0 ]] || fail "exit code $rc after close"
log "closed with exit code 0 after $((SECONDS - start)) s"

# --- under a window manager: minimise, maximise, close
start_openbox "$DISPLAY"
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window under the window manager"
sleep 0.3
xdotool windowminimize --sync "$id" || fail "minimise refused"
[[ $(wm_state "$id") == Iconic ]] || fail "minimised window is not iconic"
wmctrl -i -a "$id"
sleep 0.3
[[ $(wm_state "$id") == Normal ]] || fail "restored window is not normal"
read -r _ _ w0 h0 < <(geometry "$id")
wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz
sleep 0.5
read -r _ _ w1 h1 < <(geometry "$id")
((w1 > w0 && h1 > h0 && w1 >= sw - 20)) || fail "maximise did not enlarge the window (${w0}x$h0 -> ${w1}x$h1)"
wmctrl -i -c "$id"
wait_for_exit "$pid" 3 || fail "still running after the window manager's close"
wait "$pid"; rc=$?
[[ $rc == 0 ]] || fail "exit code $rc after close under the window manager"
log "minimise, maximise and close work under the window manager"
