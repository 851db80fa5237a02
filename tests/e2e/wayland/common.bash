# Shared by the end-to-end tests on Wayland: source it with the program's
# path as $1. Each test starts a compositor of its own: weston's X11 backend
# on a private Xvfb, so xdotool's keys and pointer reach the focused Wayland
# client through the compositor, as a desktop's input does. DISPLAY is the
# Xvfb's, for xdotool and screenshots; the program runs without it.
# Not a test itself.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib.sh"
lib_install_cleanup
[[ -n ${QUILLET_OWN_SETTINGS:-} ]] || lib_private_settings
settings_file=$XDG_CONFIG_HOME/quillet/user.reg
quillet=$(realpath -- "$1")
shots=$(dirname "$quillet")/e2e
mkdir -p "$shots"
test_name=wayland_$(basename "$0" .sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-wayland-XXXXXX") || exit 1
lib_track_dir "$work"

fail() { log "FAIL: $*"; import -window root "$shots/$test_name-failure.png" 2>/dev/null; exit 1; }
keys() { xdotool key --clearmodifiers --delay 40 "$@"; sleep 0.3; }
elapsed_ms() { echo $((($(date +%s%N) - $1) / 1000000)); }

# start_weston: the compositor on a fresh Xvfb, its output 1024x768 at the
# Xvfb's top left; sets WESTON_PID and exports WAYLAND_DISPLAY and a private
# XDG_RUNTIME_DIR. No screen lock, no configuration of the user's.
start_weston() {
    local i
    command -v weston >/dev/null || die "weston is not installed (run scripts/setup.sh)"
    start_xvfb
    export DISPLAY=$XVFB_DISPLAY
    XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quillet-runtime-XXXXXX") || die "no runtime folder"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    lib_track_dir "$XDG_RUNTIME_DIR"
    export WAYLAND_DISPLAY=quillet-test
    weston --no-config --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" \
        --width=1024 --height=768 --idle-time=0 >>"$work/weston.log" 2>&1 &
    WESTON_PID=$!
    lib_track_pid "$WESTON_PID"
    for ((i = 0; i < 100; i++)); do
        kill -0 "$WESTON_PID" 2>/dev/null || die "weston exited at start: $(tail -n 3 "$work/weston.log")"
        weston-info >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    die "weston did not answer within 5 s"
}

# The program on the compositor, with X out of its reach; its output in
# $work/out and $work/err. Sets pid.
start_quillet() {
    env -u DISPLAY QT_QPA_PLATFORM=wayland "$@" "$quillet" "${quillet_args[@]}" >"$work/out" 2>"$work/err" &
    pid=$!
    lib_track_pid "$pid"
}
quillet_args=()

# A point of the output (in the Xvfb's pixels: the output sits at its top
# left). The pointer comes in from outside the output, so that the
# compositor sees it enter.
point_at() {
    xdotool mousemove 1200 1000
    sleep 0.1
    xdotool mousemove $(($1 + 7)) $(($2 + 5))
    sleep 0.1
    xdotool mousemove "$1" "$2"
    sleep 0.2
}
click_at() { point_at "$1" "$2"; xdotool click 1; sleep 0.3; }

# Up to $1 seconds (default 10) for the program's window to have its first
# picture on the compositor and the keyboard: read from its protocol log
# (start_quillet WAYLAND_DEBUG=1).
wait_focused() {
    local i
    for ((i = 0; i < ${1:-10} * 10; i++)); do
        grep -q 'wl_surface@[0-9]*\.attach(wl_buffer' "$work/err" 2>/dev/null &&
            grep -q 'wl_keyboard@[0-9]*\.enter(' "$work/err" 2>/dev/null && { sleep 0.3; return 0; }
        sleep 0.1
    done
    return 1
}

# The window placement kept in the settings: write_placement SHOWCMD LEFT TOP
# RIGHT BOTTOM; read_placement prints "SHOWCMD LEFT TOP RIGHT BOTTOM".
write_placement() {
    local hex
    mkdir -p "$(dirname "$settings_file")"
    hex=$(python3 -c 'import struct, sys
a = [int(v) for v in sys.argv[1:]]
print(",".join("%02x" % b for b in struct.pack("<3I4i4i", 44, 0, a[0], -1, -1, -1, -1, *a[1:])))' "$@")
    printf 'Quillet user registry 1\n\n[Software\\Halvornik Software\\Scrivlet\\1.0]\n"WindowPlacement"=hex:%s\n' \
        "$hex" >"$settings_file"
}
read_placement() {
    python3 -c 'import re, struct, sys
m = re.search(r"\"WindowPlacement\"=hex:([0-9a-f,\\\s]+)", open(sys.argv[1]).read())
v = struct.unpack("<3I4i4i", bytes(int(x, 16) for x in re.findall(r"[0-9a-f]{2}", m.group(1))))
print(v[2], *v[7:11])' "$settings_file" 2>/dev/null
}
