#!/usr/bin/env bash
# Memory with the Open chooser up: the resident memory of a program and all
# its descendants, with a 64 KiB file open, at rest and then while its file
# chooser is open, under Xvfb and openbox.
#   RUNS=5 bench/chooser_rss.sh
#   PROGRAM=/path/to/other/quillet bench/chooser_rss.sh
#   PROGRAM=l3afpad OPEN_KEYS=ctrl+o CHOOSER='^Open' bench/chooser_rss.sh
# Writes a markdown table to stdout and to build/bench/chooser_rss.md.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
# shellcheck source=bench/sample.bash
source "$(dirname "${BASH_SOURCE[0]}")/sample.bash"
cd "$QUILLET_ROOT"

runs=${RUNS:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"
open_keys=${OPEN_KEYS:-alt+f o}
chooser=${CHOOSER:-^OpenFile$}

if [[ -n ${PROGRAM:-} && ! -x $PROGRAM ]] && command -v "$PROGRAM" >/dev/null; then
    PROGRAM=$(command -v "$PROGRAM")
fi
lib_pick_program

out=$QUILLET_ROOT/build/bench
mkdir -p "$out"
sample=$out/sample.txt
write_sample "$sample"

lib_install_cleanup
lib_private_settings
start_xvfb
export DISPLAY=$XVFB_DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
start_openbox "$DISPLAY"

# tree_kib PID: VmRSS of the process and every descendant, in KiB.
tree_kib() {
    local pids=("$1") i=0 child total=0 kib
    while ((i < ${#pids[@]})); do
        for child in $(cat "/proc/${pids[i]}/task/"*/children 2>/dev/null); do pids+=("$child"); done
        i=$((i + 1))
    done
    for child in "${pids[@]}"; do
        kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$child/status" 2>/dev/null) || kib=0
        total=$((total + ${kib:-0}))
    done
    echo "$total"
}

# run_once: prints "rest open" in KiB.
run_once() {
    local pid id rest open
    "$program" "$sample" >/dev/null 2>&1 &
    pid=$!
    lib_track_pid "$pid"
    id=$(wait_for_window 'sample' 15) || die "$program showed no window"
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    sleep 1
    rest=$(tree_kib "$pid")
    # shellcheck disable=SC2086 # the keys are words
    xdotool key --clearmodifiers --delay 40 $open_keys
    wait_for_window "$chooser" 10 >/dev/null || die "no chooser matching $chooser"
    sleep 1
    open=$(tree_kib "$pid")
    lib_stop_pid "$pid"
    kill -KILL "$pid" 2>/dev/null || true
    echo "$rest $open"
}

run_once >/dev/null
results=()
for ((i = 1; i <= runs; i++)); do
    r=$(run_once)
    results+=("$r")
    log "run $i: at rest ${r% *} KiB, chooser open ${r#* } KiB"
done

# median COLUMN, in MiB with one decimal.
median() {
    printf '%s\n' "${results[@]}" | cut -d' ' -f"$1" | sort -g | awk '
        { v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1024 }'
}

{
    echo "## Memory of ${program#"$QUILLET_ROOT"/} with its chooser open"
    echo
    echo "Median of $runs runs after a warm-up; VmRSS of the program and its descendants, 1 s after each step."
    echo
    echo "| at rest (MiB) | chooser open (MiB) |"
    echo "| ---: | ---: |"
    echo "| $(median 1) | $(median 2) |"
} | tee "$out/chooser_rss.md"
