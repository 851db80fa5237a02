# Shared by the end-to-end tests that drive the program: source it with the
# program's path as $1 (DISPLAY set by the test run). Not a test itself.
# With QUILLET_E2E_PLATFORM=wayland the program runs on a weston of the
# test's own on that X display (start_desktop): keys and clicks still go in
# with xdotool there, windows are found in weston's scene graph, and the
# clipboard is read through weston's Xwayland.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
lib_install_cleanup
# Settings of the test's own (own_settings.bash gives them under ctest);
# fresh_settings empties them again.
[[ -n ${QUILLET_OWN_SETTINGS:-} ]] || lib_private_settings
settings_file=$XDG_CONFIG_HOME/quillet/user.reg
fresh_settings() { rm -rf -- "${XDG_CONFIG_HOME:?}/quillet"; }
quillet=$1
: "${DISPLAY:?needs a display}"
shots=$(dirname "$quillet")/e2e
mkdir -p "$shots"
test_name=$(basename "$0" .sh)

platform=${QUILLET_E2E_PLATFORM:-x11}
[[ $platform == x11 || $platform == wayland ]] || die "QUILLET_E2E_PLATFORM is '$platform', not x11 or wayland"
on_wayland() { [[ $platform == wayland ]]; }
# Pictures from Wayland runs go beside the X11 ones, in a folder of their own.
if on_wayland; then shots+=/wayland; mkdir -p "$shots"; fi

fail() { log "FAIL: $*"; import -window root "$shots/$test_name-failure.png" 2>/dev/null; exit 1; }
# The window manager, or on Wayland the compositor.
start_desktop() {
    if on_wayland; then start_weston "$DISPLAY"; else start_openbox "$DISPLAY"; fi
}
# The desktop's clipboard: read, and set from standard input.
clipboard() { timeout 5 xclip -display "${XWAYLAND_DISPLAY:-$DISPLAY}" -o -selection clipboard 2>/dev/null; }
# xclip stays behind to serve the text until another owner takes it; its
# output goes nowhere, so that a caller's $(...) does not wait for that.
set_clipboard() { xclip -display "${XWAYLAND_DISPLAY:-$DISPLAY}" -selection clipboard >/dev/null 2>&1; }
keys() { xdotool key --clearmodifiers --delay 40 "$@"; sleep 0.3; }
# Through Xwayland a copy reaches the clipboard a moment later: read it once
# it no longer holds what it held before, or after two seconds. On X11 the
# clipboard is read straight away, as another owner may be stalled.
copy_all() {
    local before now i
    if ! on_wayland; then
        keys ctrl+a ctrl+c
        clipboard
        return
    fi
    before=$(clipboard)
    keys ctrl+a ctrl+c
    now=$(clipboard)
    for ((i = 0; i < 20; i++)); do
        [[ $now != "$before" ]] && break
        sleep 0.1
        now=$(clipboard)
    done
    printf '%s' "$now"
}
# The ids of the visible top-level windows whose caption matches $1.
find_named() {
    if on_wayland; then weston_windows "$1"; else xdotool search --onlyvisible --name "$1" 2>/dev/null; fi
}
caption() {
    if on_wayland; then
        weston_views | awk -v id="$1" '$1 == id { for (i = 0; i < 10; i++) sub(/^[^ ]* /, ""); print; exit }'
    else
        xdotool getwindowname "$1" 2>/dev/null
    fi
}
# The client area of window $1 on the screen: x y width height.
client_rect() {
    if on_wayland; then
        weston_views | awk -v id="$1" '$1 == id { print $7, $8, $9, $10; exit }'
    else
        xwininfo -id "$1" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
    fi
}
# Gives window $1 the keyboard; on Wayland by a click on its title bar,
# which the toolkit draws above the client area.
activate() {
    if on_wayland; then
        local x y w h cx cy
        read -r x y w h cx cy _ < <(weston_views | awk -v id="$1" '$1 == id { print $3, $4, $5, $6, $7, $8; exit }')
        [[ -n $x ]] || return 1
        xdotool mousemove --sync $((x + w / 2)) $((y + (cy - y) / 2)) click 1
        sleep 0.3
    else
        xdotool windowactivate --sync "$1" 2>/dev/null || true
    fi
}
# Asks window $1 to close as the desktop's close button does; on Wayland it
# is that button, in the decoration the toolkit draws.
close_window() {
    if on_wayland; then
        local x y w cy
        read -r x y w cy < <(weston_views | awk -v id="$1" '$1 == id { print $3, $4, $5, $8; exit }')
        [[ -n $x ]] || return 1
        xdotool mousemove --sync $((x + w - 20)) $((y + (cy - y) / 2)) click 1
    else
        wmctrl -i -c "$1"
    fi
}
# A picture of the screen, or of window $2's client area.
shot() {
    if [[ -n ${2:-} ]]; then
        local x y w h
        read -r x y w h < <(client_rect "$2")
        import -window root -crop "${w}x$h+$x+$y" +repage "$1"
    else
        import -window root "$1"
    fi
}
# Up to 5 s for a visible window whose caption matches to appear, or to go.
wait_named() {
    local i
    for ((i = 0; i < 50; i++)); do
        [[ -n $(find_named "$1") ]] && return 0
        sleep 0.1
    done
    return 1
}
gone_named() {
    local i
    for ((i = 0; i < 50; i++)); do
        [[ -z $(find_named "$1") ]] && return 0
        sleep 0.1
    done
    return 1
}
# The message box is the visible window captioned exactly "Quillet".
wait_prompt() { wait_named '^Quillet$'; }
# Return in a file chooser once the name is typed. A busy machine may show
# the name completer's list just then, which takes the first Return for
# itself: press again while the chooser captioned $1 is still up.
accept_chooser() {
    local i
    for ((i = 0; i < 3; i++)); do
        keys Return
        gone_named "$1" && return 0
    done
    return 1
}

elapsed_ms() { echo $((($(date +%s%N) - $1) / 1000000)); }

# The program with the arguments $@ from the folder $work (where a core dump
# would fall), its output in $work/out and $work/err (there too the protocol
# log with WAYLAND_DEBUG=1); on Wayland X is out of its reach. Sets pid.
start_program() {
    (
        cd "$work" || exit 1
        ulimit -c unlimited 2>/dev/null
        if on_wayland; then exec env -u DISPLAY "$quillet" "$@" >"$work/out" 2>"$work/err"; fi
        exec "$quillet" "$@" >"$work/out" 2>"$work/err"
    ) &
    pid=$!
    lib_track_pid "$pid"
}
# Up to 10 s for the main window, then the keyboard to it; sets id.
main_window_up() {
    id=$(wait_for_window ' - Quillet$' 10) || return 1
    activate "$id"
    sleep 0.3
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
