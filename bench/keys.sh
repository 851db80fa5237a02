#!/usr/bin/env bash
# Key benchmark: how soon a key typed into a 64 KiB file shows on the screen,
# from the press (XTest) to the X server's damage report for the window; in
# turns with it, within the same run, a small GTK editor from Debian (l3afpad).
#   RUNS=5 KEYS=200 bench/keys.sh
#   PLATFORM=wayland [SCALE=2] bench/keys.sh
#       (under weston's X11 backend on an Xvfb: the keys go into weston's
#        output window and the damage is that window's, so the figures
#        include weston's input handling and its repaint, alike for both)
#   PEER=none bench/keys.sh   (ours alone)
# Each run starts each program on the file, once with lines unwrapped and
# once wrapped, and types at the file's start and in its middle.
# Writes a markdown table to stdout and to build/bench/keys[-wayland[-scale2]].md.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
# shellcheck source=bench/sample.bash
source "$(dirname "${BASH_SOURCE[0]}")/sample.bash"
# shellcheck source=bench/peer.bash
source "$(dirname "${BASH_SOURCE[0]}")/peer.bash"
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
tag=
[[ $PLATFORM == wayland ]] && tag=-wayland
[[ $SCALE == 2 ]] && tag+=-scale2
keylat=$out/keylat
if [[ ! -x $keylat || bench/tools/keylat.c -nt $keylat ]]; then
    cc -O2 -Wall -Wextra -o "$keylat" bench/tools/keylat.c -lX11 -lXtst -lXdamage || die "cannot build keylat"
fi
[[ $PLATFORM == wayland ]] && build_wayland_tools "$out"

# The start-up benchmark's file: 65,528 bytes of 68-character lines. It is
# as large as the editor takes, so the keys alternate Backspace and 'x'.
sample=$out/keys-sample.txt
write_sample "$sample"

lib_install_cleanup
lib_private_settings
store=$XDG_CONFIG_HOME/quillet/user.reg
mkdir -p "$(dirname "$store")" "$XDG_CONFIG_HOME/l3afpad"
XVFB_LOG=$out/xvfb.log
: >"$XVFB_LOG"
log=$out/keys$tag.log
: >"$log"
if [[ $PLATFORM == x11 ]]; then
    start_xvfb
    display_note="Xvfb 1280x1024x24 without a window manager"
else
    # weston's window leaves the pointer room off it (at scale 2 weston
    # still draws a cursor at the output's corner).
    XVFB_SCREEN=$((1280 * SCALE))x$((1024 * SCALE))x24 start_xvfb
    WESTON_LOG=$out/weston$tag.log
    : >"$WESTON_LOG"
    # Weston waits until 7 ms before its next frame to repaint; from an idle
    # output that is 9 ms after a commit. 16 of its 16.7 ms frame repaints as
    # soon as it can, so the figures keep as little of weston as they may.
    REPAINT_WINDOW=${REPAINT_WINDOW:-16}
    DISPLAY=$XVFB_DISPLAY bench_start_weston x11-backend.so --width=1024 --height=768 --scale="$SCALE"
    output=$(sed -n 's/.*x11 output .*, window id \([0-9]*\).*/\1/p' "$WESTON_LOG" | head -n 1)
    [[ -n $output ]] || die "weston's output window not found (log: $WESTON_LOG)"
    DISPLAY=$XVFB_DISPLAY xdotool mousemove $((1280 * SCALE - 1)) $((1024 * SCALE - 1))
    sleep 0.3
    empty=$XDG_RUNTIME_DIR/empty.png
    DISPLAY=$XVFB_DISPLAY import -window "$output" "$empty" || die "cannot read weston's window"
    display_note="weston $(dpkg-query -W -f='${Version}' weston 2>/dev/null) on its X11 backend (pixman, repaint-window $REPAINT_WINDOW ms), 1024x768 at scale $SCALE, desktop shell, on Xvfb; keys and damage on weston's output window"
fi
bench_programs

# settings I WRAP: program I wraps its lines (1) or not (0) when it starts.
settings() {
    if [[ ${names[$1]} == Quillet ]]; then
        printf 'Quillet user registry 1\n\n[Software\\Halvornik Software\\Scrivlet\\1.0]\n"bWrapText"=hex(4):0%s\n' \
            "$2" >"$store"
    else
        # version, width, height, font, word wrap, line numbers, auto indent, tab width
        printf '0.8.18.1.11\n600\n400\nMonospace 12\n%s\n0\n0\n8\n' "$2" >"$XDG_CONFIG_HOME/l3afpad/l3afpadrc"
    fi
}

# window I: waits for program I's window; prints the X window the keys go to.
window() {
    local i=$1 k
    if [[ $PLATFORM == x11 ]]; then
        DISPLAY=$XVFB_DISPLAY wait_for_window "$(bench_title "${names[i]}" "$sample")" 10
        return
    fi
    for ((k = 0; k < 100; k++)); do
        if DISPLAY=$XVFB_DISPLAY differs "$output" "$empty"; then
            echo "$output"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# start I: starts program I (or, with I=probe, the probe client as ARGS)
# on the file; sets `pid`.
start() {
    local i=$1
    shift
    if [[ $i == probe ]]; then
        WAYLAND_DISPLAY=$WESTON_SOCKET "$out/wlprobe" "$@" 2>>"$log" &
    else
        # shellcheck disable=SC2086  # the env arguments are words without spaces
        env ${envs[i]} "${commands[i]}" "$sample" 2>>"$log" &
    fi
    pid=$!
    lib_track_pid "$pid"
}

# keys_into WINDOW PAGES: runs keylat; prints its median in ms.
keys_into() {
    local line
    line=$(DISPLAY=$XVFB_DISPLAY "$keylat" -n "$keys" -p "$2" "$1" 2>>"$log") || {
        lib_stop_pid "$pid"
        die "keylat failed (log: $log)${line:+: $line}"
    }
    [[ $line =~ median_ms=([0-9.]+) ]] || die "unexpected result from keylat: $line"
    echo "${BASH_REMATCH[1]}"
}

# measure I WRAP PAGES: one start of program I; prints keylat's median in ms.
measure() {
    local i=$1 wrap=$2 pages=$3 id m
    settings "$i" "$wrap"
    start "$i"
    id=$(window "$i") || die "${names[i]} did not show the file (log: $log)"
    sleep 0.5
    m=$(keys_into "$id" "$pages")
    if [[ -n ${shot:-} ]]; then
        DISPLAY=$XVFB_DISPLAY import -window "$id" "$shot" 2>/dev/null || true
    fi
    lib_stop_pid "$pid"
    echo "$m"
}

# On Wayland the path through weston, its repaint included, is timed first
# on a probe client that answers each key after a known wait: 0 and 20 ms.
# The difference must be the 20 ms; the first is what weston adds to each.
if [[ $PLATFORM == wayland ]]; then
    probe=()
    for delay in 0 20; do
        start probe -m 0 -p 0 -k "$delay"
        id=$(window probe) || die "the probe client did not show (log: $log)"
        sleep 0.3
        probe+=("$(keys_into "$id" 0)")
        lib_stop_pid "$pid"
        sleep 0.3
    done
    awk -v a="${probe[0]}" -v b="${probe[1]}" 'BEGIN { d = b - a; exit !(d >= 18 && d <= 24) }' ||
        die "keylat through weston is off: a probe answering after 0 and 20 ms measured ${probe[0]} and ${probe[1]} ms"
    log "probe: key to weston's damage ${probe[0]} ms at once, ${probe[1]} ms after 20 ms"
fi

# 936 lines, about 40 to a page of our default window and 20 of l3afpad's
# 600x400: page 12 and 24 are the middle.
cases=("0 0 unwrapped, at the start" "0 12 unwrapped, in the middle" "1 0 wrapped, at the start"
    "1 12 wrapped, in the middle")
declare -A results
for i in "${!names[@]}"; do
    measure "$i" 0 0 >/dev/null  # fills the font and file caches, as a user's everyday start finds them
done
for ((r = 1; r <= runs; r++)); do
    # Cases and programs interleaved, so a busy moment of the machine spreads over all.
    for c in "${cases[@]}"; do
        read -r wrap pages name <<<"$c"
        for i in "${!names[@]}"; do
            [[ ${names[i]} == l3afpad ]] && pages=$((pages * 2))
            shot=
            ((r == 1)) && shot="$out/keys$tag-${names[i]}-${wrap}-${pages}.png"
            m=$(measure "$i" "$wrap" "$pages")
            results[$i $name]+="$m "
            log "run $r, ${names[i]}, $name: median $m ms"
            read -r _ pages _ <<<"$c"
        done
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
    echo "## Key press to changed pixels, $program$([[ $PEER == none ]] || echo " and $PEER") on $PLATFORM"
    echo
    echo "$runs runs of $keys keys each (Backspace and 'x' in turn, 30 ms apart) after one uncounted warm-up;"
    echo "each run's figure is its median key; programs in turns. The $SAMPLE_SIZE-byte file; $display_note;"
    echo "$(nproc) cores, ${cpu:-unknown CPU}; $(date -u +%Y-%m-%d)."
    if [[ $PLATFORM == wayland ]]; then
        echo "Through weston a probe client that answers at once measured ${probe[0]} ms, one that waits 20 ms"
        echo "${probe[1]} ms: weston's input, its repaint scheduling and its copy to the X window add about the first."
    fi
    echo
    echo "| key press to damage (ms) | program | median of runs | min | max |"
    echo "| --- | --- | ---: | ---: | ---: |"
    for c in "${cases[@]}"; do
        read -r _ _ name <<<"$c"
        for i in "${!names[@]}"; do
            echo "| $name | ${names[i]} | $(stats "${results[$i $name]}") |"
        done
    done
} | tee "$out/keys$tag.md"
