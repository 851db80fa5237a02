#!/usr/bin/env bash
# Start-up benchmark: how soon the release build shows a window and draws
# it with a 64 KiB file open, and how much memory it then holds.
#   RUNS=7 bench/startup.sh
#   PROGRAM=/path/to/other/quillet bench/startup.sh   (times that build instead)
# Writes a markdown table to stdout and to build/bench/startup.md.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
# shellcheck source=bench/sample.bash
source "$(dirname "${BASH_SOURCE[0]}")/sample.bash"
cd "$QUILLET_ROOT"

runs=${RUNS:-7}
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"

bash scripts/setup.sh
lib_pick_program

out=$QUILLET_ROOT/build/bench
mkdir -p "$out"
firstmap=$out/firstmap
if [[ ! -x $firstmap || bench/tools/firstmap.c -nt $firstmap ]]; then
    cc -O2 -Wall -Wextra -o "$firstmap" bench/tools/firstmap.c -lX11 || die "cannot build firstmap"
fi

sample=$out/sample.txt
write_sample "$sample"

lib_install_cleanup
# Every run starts from the settings the warm-up left, none of them the user's.
lib_private_settings
XVFB_LOG=$out/xvfb.log
: >"$XVFB_LOG"
start_xvfb
log=$out/startup.log
: >"$log"

# The file must really be open, or the runs would time an empty editor.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$XVFB_DISPLAY" "$program" "$sample" 2>>"$log" &
check_pid=$!
lib_track_pid "$check_pid"
DISPLAY=$XVFB_DISPLAY wait_for_window '^sample\.txt - Quillet$' 10 >/dev/null ||
    die "the program did not show sample.txt (log: $log)"
sleep 0.5
DISPLAY=$XVFB_DISPLAY import -window root "$out/startup.png" 2>/dev/null || true
lib_stop_pid "$check_pid"

# run_once: prints "map paint rss" in ms, ms, KiB.
run_once() {
    local line
    line=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$XVFB_DISPLAY" \
        "$firstmap" -t 15000 -s 1000 "$program" "$sample" 2>>"$log") || {
        tail -n 20 "$log" >&2
        die "run failed (log: $log)${line:+: $line}"
    }
    [[ $line =~ ^map_ms=([0-9.]+)\ paint_ms=([0-9.]+)\ rss_kib=([0-9]+)\ exit=0$ ]] ||
        die "unexpected result from firstmap: $line"
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
}

# The first start after a build fills the font and file caches; a user's
# everyday start finds them full, so that one is not counted.
run_once >/dev/null
results=()
for ((i = 1; i <= runs; i++)); do
    r=$(run_once)
    results+=("$r")
    log "run $i: map ${r%% *} ms, paint $(cut -d' ' -f2 <<<"$r") ms, rss ${r##* } KiB"
done

# stats COLUMN: median min max of that column of the results.
stats() {
    printf '%s\n' "${results[@]}" | cut -d' ' -f"$1" | sort -g | awk '
        { v[NR] = $1 }
        END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%s | %s | %s", m, v[1], v[NR]
        }'
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
{
    echo "## Start-up of ${program#"$QUILLET_ROOT"/}"
    echo
    echo "$runs runs after one uncounted warm-up, each opening a $SAMPLE_SIZE-byte text file;"
    echo "Xvfb 1280x1024x24 without a window manager; $(nproc) cores, ${cpu:-unknown CPU}; $(date -u +%Y-%m-%d)."
    echo
    echo "| measure | median | min | max |"
    echo "| --- | ---: | ---: | ---: |"
    echo "| exec to window mapped (ms) | $(stats 1) |"
    echo "| exec to first paint (ms) | $(stats 2) |"
    echo "| VmRSS 1 s after first paint (KiB) | $(stats 3) |"
} | tee "$out/startup.md"
