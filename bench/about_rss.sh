#!/usr/bin/env bash
# Memory kept by opened dialogs: the resident memory of the program after
# warming up with 50 openings of Help > About, then after OPENINGS more (each
# opened by keys and closed with Escape), under Xvfb and openbox. What a
# closed box keeps shows as the growth per opening.
#   OPENINGS=1000 bench/about_rss.sh
#   PROGRAM=/path/to/other/quillet bench/about_rss.sh
# Writes a markdown table to stdout and to build/bench/about_rss.md.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$QUILLET_ROOT"

openings=${OPENINGS:-500}
[[ $openings =~ ^[1-9][0-9]*$ ]] || die "OPENINGS must be a positive number"
lib_pick_program

out=$QUILLET_ROOT/build/bench
mkdir -p "$out"

lib_install_cleanup
lib_private_settings
start_xvfb
export DISPLAY=$XVFB_DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
start_openbox "$DISPLAY"

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
open_and_close() {
    local i
    for ((i = 0; i < $1; i++)); do
        xdotool key --clearmodifiers --delay 10 alt+h a
        wait_for_window '^About Scrivlet$' 5 >/dev/null || die "Help > About showed no box"
        xdotool key Escape
        sleep 0.05
    done
}

"$program" >/dev/null 2>&1 &
pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 15) || die "$program showed no window"
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 1
open_and_close 50
sleep 1
before=$(rss_kib "$pid")
open_and_close "$openings"
sleep 1
after=$(rss_kib "$pid")
lib_stop_pid "$pid"

{
    echo "## Memory kept by About boxes in ${program#"$QUILLET_ROOT"/}"
    echo
    echo "VmRSS after 50 openings, and after $openings more, 1 s after the last box closed."
    echo
    echo "| after warm-up (KiB) | after $openings more (KiB) | growth per opening (bytes) |"
    echo "| ---: | ---: | ---: |"
    echo "| $before | $after | $(((after - before) * 1024 / openings)) |"
} | tee "$out/about_rss.md"
