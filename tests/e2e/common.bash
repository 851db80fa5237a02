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
set_clipboard() { xclip -display "${XWAYLAND_DISPLAY:-$DISPLAY}" -selection clipboard; }
keys() { xdotool key --clearmodifiers --delay 40 "$@"; sleep 0.3; }
copy_all() { keys ctrl+a ctrl+c; clipboard; }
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
