#!/usr/bin/env bash
# Key benchmark: how soon a key typed into a 64 KiB file shows on the screen,
# from the press (XTest) to the X server's damage report for the window.
#   RUNS=5 KEYS=200 bench/keys.sh
# Each run starts the release build on the file, once with lines unwrapped and
# once wrapped, and types at the file's start and in its middle.
# Writes a markdown table to stdout and to build/bench/keys.md.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
# shellcheck source=bench/sample.bash
source "$(dirname "${BASH_SOURCE[0]}")/sample.bash"
cd "$QUILLET_ROOT"

runs=${RUNS:-5}
keys=${KEYS:-200}
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"
[[ $keys =~ ^[1-9][0-9]*$ && $((keys % 2)) == 0 ]] || die "KEYS must be a positive even number"

bash scripts/setup.sh
[[ ${SKIP_BUILD:-} == 1 ]] || bash scripts/build.sh release
program=${PROGRAM:-$QUILLET_ROOT/build/release/quillet}
[[ -x $program ]] || die "$program was not built"

out=$QUILLET_ROOT/build/bench
mkdir -p "$out"
keylat=$out/keylat
if [[ ! -x $keylat || bench/tools/keylat.c -nt $keylat ]]; then
    cc -O2 -Wall -Wextra -o "$keylat" bench/tools/keylat.c -lX11 -lXtst -lXdamage || die "cannot build keylat"
fi

# The start-up benchmark's file: 65,528 bytes of 68-character lines. It is
# as large as the editor takes, so the keys alternate Backspace and 'x'.
sample=$out/keys-sample.txt
write_sample "$sample"

lib_install_cleanup
lib_private_settings
store=$XDG_CONFIG_HOME/quillet/user.reg
mkdir -p "$(dirname "$store")"
XVFB_LOG=$out/xvfb.log
: >"$XVFB_LOG"
start_xvfb
log=$out/keys.log
: >"$log"

# measure WRAP PAGES: one start of the program; prints keylat's median in ms.
measure() {
    local wrap=$1 pages=$2 pid id line
    printf 'Quillet user registry 1\n\n[Software\\Halvornik Software\\Scrivlet\\1.0]\n"bWrapText"=hex(4):0%s\n' \
        "$wrap" >"$store"
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$XVFB_DISPLAY" "$program" "$sample" 2>>"$log" &
    pid=$!
    lib_track_pid "$pid"
    id=$(DISPLAY=$XVFB_DISPLAY wait_for_window '^keys-sample\.txt - Quillet$' 10) ||
        die "the program did not show the file (log: $log)"
    sleep 0.5
    line=$(DISPLAY=$XVFB_DISPLAY "$keylat" -n "$keys" -p "$pages" "$id" 2>>"$log") || {
        lib_stop_pid "$pid"
        die "keylat failed (log: $log)${line:+: $line}"
    }
    lib_stop_pid "$pid"
    [[ $line =~ median_ms=([0-9.]+) ]] || die "unexpected result from keylat: $line"
    echo "${BASH_REMATCH[1]}"
}

# 936 lines, about 40 to a page of the default window: 12 pages is the middle.
cases=("0 0 unwrapped, at the start" "0 12 unwrapped, in the middle" "1 0 wrapped, at the start"
    "1 12 wrapped, in the middle")
declare -A results
measure 0 0 >/dev/null  # fills the font and file caches, as a user's everyday start finds them
for ((i = 1; i <= runs; i++)); do
    # Cases interleaved, so a busy moment of the machine spreads over all.
    for c in "${cases[@]}"; do
        read -r wrap pages name <<<"$c"
        m=$(measure "$wrap" "$pages")
        results[$name]+="$m "
        log "run $i, $name: median $m ms"
    done
done

# stats VALUES: median min max.
stats() {
    printf '%s\n' $1 | sort -g | awk '
        { v[NR] = $1 }
        END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%s | %s | %s", m, v[1], v[NR]
        }'
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
{
    echo "## Key press to changed pixels, $program"
    echo
    echo "$runs runs of $keys keys each (Backspace and 'x' in turn, 30 ms apart) after one uncounted warm-up;"
    echo "each run's figure is its median key. The $SAMPLE_SIZE-byte file; Xvfb 1280x1024x24 without a window manager;"
    echo "$(nproc) cores, ${cpu:-unknown CPU}; $(date -u +%Y-%m-%d)."
    echo
    echo "| key press to damage (ms) | median of runs | min | max |"
    echo "| --- | ---: | ---: | ---: |"
    for c in "${cases[@]}"; do
        read -r _ _ name <<<"$c"
        echo "| $name | $(stats "${results[$name]}") |"
    done
} | tee "$out/keys.md"
