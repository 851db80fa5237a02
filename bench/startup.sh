#!/usr/bin/env bash
# Start-up benchmark: how soon the release build shows a window and draws
# it with a 64 KiB file open, and how much memory it then holds; beside it,
# in turns within the same run, a small GTK editor from Debian (l3afpad).
#   RUNS=7 bench/startup.sh
#   PLATFORM=wayland [SCALE=2] bench/startup.sh   (under a headless weston)
#   PROGRAM=/path/to/other/quillet bench/startup.sh   (times that build instead)
#   PEER=none bench/startup.sh   (ours alone)
# Writes a markdown table to stdout and to build/bench/startup[-wayland[-scale2]].md.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
# shellcheck source=bench/sample.bash
source "$(dirname "${BASH_SOURCE[0]}")/sample.bash"
# shellcheck source=bench/peer.bash
source "$(dirname "${BASH_SOURCE[0]}")/peer.bash"
cd "$QUILLET_ROOT"

runs=${RUNS:-7}
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"

bash scripts/setup.sh
lib_pick_program

out=$QUILLET_ROOT/build/bench
mkdir -p "$out"
tag=
[[ $PLATFORM == wayland ]] && tag=-wayland
[[ $SCALE == 2 ]] && tag+=-scale2
firstmap=$out/firstmap
if [[ ! -x $firstmap || bench/tools/firstmap.c -nt $firstmap ]]; then
    cc -O2 -Wall -Wextra -o "$firstmap" bench/tools/firstmap.c -lX11 -lXext -lXdamage || die "cannot build firstmap"
fi
if [[ ! -x $out/x11probe || bench/tools/x11probe.c -nt $out/x11probe ]]; then
    cc -O2 -Wall -Wextra -o "$out/x11probe" bench/tools/x11probe.c -lX11 || die "cannot build x11probe"
fi
[[ $PLATFORM == wayland ]] && build_wayland_tools "$out"

sample=$out/sample.txt
write_sample "$sample"

lib_install_cleanup
# Every run starts from the settings the warm-up left, none of them the user's.
lib_private_settings
log=$out/startup$tag.log
: >"$log"
if [[ $PLATFORM == x11 ]]; then
    XVFB_LOG=$out/xvfb.log
    : >"$XVFB_LOG"
    start_xvfb
    display_note="Xvfb 1280x1024x24 without a window manager"
else
    WESTON_LOG=$out/weston$tag.log
    : >"$WESTON_LOG"
    # The same area as the Xvfb; the size is weston's logical one, the
    # output has SCALE times the pixels each way.
    bench_start_weston headless-backend.so --width=1280 --height=1024 --scale="$SCALE"
    display_note="weston $(dpkg-query -W -f='${Version}' weston 2>/dev/null) headless, pixman, 1280x1024 at scale $SCALE ($((1280 * SCALE))x$((1024 * SCALE)) pixels), desktop shell"
fi
bench_programs

# run_once I [LOG]: prints "map paint rss" in ms, ms, KiB for program I.
run_once() {
    local i=$1 line
    # shellcheck disable=SC2086  # the env arguments are words without spaces
    if [[ $PLATFORM == x11 ]]; then
        line=$(env ${envs[i]} "$firstmap" -t 15000 -s 1000 "${commands[i]}" "$sample" 2>>"$log")
    else
        line=$(env ${envs[i]} "$out/wlfirstmap" -t 15000 -s 1000 ${2:+-l "$2"} "${commands[i]}" "$sample" 2>>"$log")
    fi || {
        tail -n 20 "$log" >&2
        die "${names[i]}: run failed (log: $log)${line:+: $line}"
    }
    [[ $line =~ ^map_ms=([0-9.]+)\ paint_ms=([0-9.]+)\ rss_kib=([0-9]+)\ (exit=0|lines=[0-9]+)$ ]] ||
        die "unexpected result from the measuring tool: $line"
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
}

# The measuring tool against a client of known timing: a buffer on a surface
# that is no window (on X11 a drawn override-redirect window) at once, the
# window's map at 150 ms, its first frame at 300 ms. The tool must find both,
# late by no more than start-up of a tiny C program. On X11 also a frame put
# 1 ms after the map, while the tool is still looking at the blank window:
# it must not be seen a look later.
if [[ $PLATFORM == x11 ]]; then
    for ((k = 0; k < 3; k++)); do
        line=$(DISPLAY=$XVFB_DISPLAY "$firstmap" -s 100 "$out/x11probe" -d 0 -m 150 -p 300 2>>"$log") ||
            die "the measuring tool failed on its probe (log: $log)"
        [[ $line =~ ^map_ms=([0-9.]+)\ paint_ms=([0-9.]+) ]] || die "unexpected result from the probe: $line"
        awk -v m="${BASH_REMATCH[1]}" -v p="${BASH_REMATCH[2]}" \
            'BEGIN { exit !(m >= 150 && m < 156 && p >= 300 && p < 306) }' ||
            die "the measuring tool is off: probe at 150 and 300 ms measured as $line"
        late=$(DISPLAY=$XVFB_DISPLAY "$firstmap" -s 100 "$out/x11probe" -d 0 -m 150 -p 151 2>>"$log") ||
            die "the measuring tool failed on its probe (log: $log)"
        [[ $late =~ ^map_ms=([0-9.]+)\ paint_ms=([0-9.]+) ]] || die "unexpected result from the probe: $late"
        awk -v m="${BASH_REMATCH[1]}" -v p="${BASH_REMATCH[2]}" \
            'BEGIN { exit !(m >= 150 && m < 156 && p >= 151 && p < 155) }' ||
            die "the measuring tool is off: probe at 150 and 151 ms measured as $late"
    done
    check_note="checked first on a probe client of known timing (map 150 ms, frame 300 ms; and frame 151 ms): measured $line; $late."
fi
if [[ $PLATFORM == wayland ]]; then
    for ((k = 0; k < 3; k++)); do
        line=$(WAYLAND_DISPLAY=$WESTON_SOCKET "$out/wlfirstmap" -s 100 "$out/wlprobe" -d 0 -m 150 -p 300 2>>"$log") ||
            die "the measuring tool failed on its probe (log: $log)"
        [[ $line =~ ^map_ms=([0-9.]+)\ paint_ms=([0-9.]+) ]] || die "unexpected result from the probe: $line"
        awk -v m="${BASH_REMATCH[1]}" -v p="${BASH_REMATCH[2]}" \
            'BEGIN { exit !(m >= 150 && m < 160 && p >= 300 && p < 310) }' ||
            die "the measuring tool is off: probe at 150 and 300 ms measured as $line"
    done
    check_note="checked first on a probe client of known timing (map 150 ms, frame 300 ms): measured $line."
fi

# Each program's file must really be open, or the runs would time an empty editor.
for i in "${!names[@]}"; do
    if [[ $PLATFORM == x11 ]]; then
        # shellcheck disable=SC2086
        env ${envs[i]} "${commands[i]}" "$sample" 2>>"$log" &
        check_pid=$!
        lib_track_pid "$check_pid"
        DISPLAY=$XVFB_DISPLAY wait_for_window "$(bench_title "${names[i]}" "$sample")" 10 >/dev/null ||
            die "${names[i]} did not show sample.txt (log: $log)"
        sleep 0.5
        DISPLAY=$XVFB_DISPLAY import -window root "$out/startup$tag-${names[i]}.png" 2>/dev/null || true
        lib_stop_pid "$check_pid"
    else
        proto=$out/startup$tag-${names[i]}.proto.log
        : >"$proto"
        run_once "$i" "$proto" >/dev/null
        title=$(bench_title "${names[i]}" "$sample")
        title=${title#^} title=${title%\$}
        grep -Eq "\.set_title\(\"$title\"\)" "$proto" || die "${names[i]} did not show sample.txt (protocol log: $proto)"
        # shellcheck disable=SC2086
        env ${envs[i]} "${commands[i]}" "$sample" 2>>"$log" &
        check_pid=$!
        lib_track_pid "$check_pid"
        sleep 1.5
        (cd "$out" && rm -f wayland-screenshot-*.png && WAYLAND_DISPLAY=$WESTON_SOCKET weston-screenshooter &&
            mv wayland-screenshot-*.png "startup$tag-${names[i]}.png") 2>>"$log" || true
        lib_stop_pid "$check_pid"
    fi
done

# The first start after a build fills the font and file caches; a user's
# everyday start finds them full, so that one is not counted.
for i in "${!names[@]}"; do
    run_once "$i" >/dev/null
done
declare -A results
for ((r = 1; r <= runs; r++)); do
    # Programs in turns, so a busy moment of the machine spreads over both.
    for i in "${!names[@]}"; do
        m=$(run_once "$i")
        results[$i]+="$m"$'\n'
        log "run $r, ${names[i]}: map ${m%% *} ms, paint $(cut -d' ' -f2 <<<"$m") ms, rss ${m##* } KiB"
    done
done

# stats I COLUMN: median min max of that column of program I's results.
stats() {
    printf '%s' "${results[$1]}" | cut -d' ' -f"$2" | sort -g | awk '
        { v[NR] = $1 }
        END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%s | %s | %s", m, v[1], v[NR]
        }'
}
median() { stats "$1" "$2" | cut -d' ' -f1; }

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
{
    echo "## Start-up of ${program#"$QUILLET_ROOT"/}$([[ $PEER == none ]] || echo " and $PEER") on $PLATFORM"
    echo
    echo "$runs runs of each program in turns after one uncounted warm-up each, opening a $SAMPLE_SIZE-byte text file;"
    echo "$display_note; $(nproc) cores, ${cpu:-unknown CPU}; $(date -u +%Y-%m-%d)."
    if [[ $PLATFORM == wayland ]]; then
        echo "Times from the programs' own protocol log (WAYLAND_DEBUG=client, microseconds): map is the first"
        echo "commit of the toplevel after its configure was acked, first paint its first commit with a buffer;"
        echo "the tool was $check_note"
    else
        echo "First paint: the window's pixels looked at when it maps and on each XDamage report after it;"
        echo "the tool was $check_note"
    fi
    echo
    echo "| program | measure | median | min | max |"
    echo "| --- | --- | ---: | ---: | ---: |"
    for i in "${!names[@]}"; do
        echo "| ${names[i]} | exec to window mapped (ms) | $(stats "$i" 1) |"
        echo "| ${names[i]} | exec to first paint (ms) | $(stats "$i" 2) |"
        echo "| ${names[i]} | VmRSS 1 s after first paint (KiB) | $(stats "$i" 3) |"
    done
    if ((${#names[@]} > 1)); then
        echo
        awk -v a="$(median 0 2)" -v b="$(median 1 2)" -v c="$(median 0 3)" -v d="$(median 1 3)" -v n="${names[1]}" \
            'BEGIN { printf "Quillet / %s, medians: first paint %.2f, VmRSS %.2f.\n", n, a / b, c / d }'
    fi
} | tee "$out/startup$tag.md"
