#!/usr/bin/env bash
# The same windows drawn on X11 and on Wayland show the same: the main window
# with a short typed text, its Edit menu open over the text, the Find dialog,
# the save prompt and the About box, each cropped to its client area and
# compared by what is drawn (picture_compare.py), not pixel by pixel. The X11
# pictures come from an X server of the test's own with openbox, the Wayland
# ones from a weston on the test run's display.
# Usage: pictures.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
compare=$(dirname "${BASH_SOURCE[0]}")/picture_compare.py
pictures=$(dirname "$quillet")/e2e/pictures
scenes_list=(main_text menu find prompt about)

# Takes the pictures into $1 on the desktop already started.
take_pictures() {
    local dir=$1
    mkdir -p "$dir"
    rm -f "$dir"/*.png
    # The first run's default size on each: no placement kept from the other.
    fresh_settings
    "$quillet" & pid=$!
    lib_track_pid "$pid"
    id=$(wait_for_window ' - Quillet$' 10) || fail "$platform: no window"
    activate "$id"
    sleep 0.5
    xdotool type --delay 20 "Quillet 1.0, a picture"
    keys Return
    xdotool type --delay 20 "of (some) TEXT: 42."
    keys ctrl+Home
    shot "$dir/main_text.png" "$id"
    keys alt+e
    sleep 0.3
    shot "$dir/menu.png" "$id"
    keys Escape Escape
    keys alt+s f
    wait_named '^Find$' || fail "$platform: no Find dialog"
    sleep 0.5
    shot "$dir/find.png" "$(find_named '^Find$' | head -n 1)"
    keys Escape
    gone_named '^Find$' || fail "$platform: the Find dialog stayed"
    keys alt+f n
    wait_prompt || fail "$platform: no save prompt"
    sleep 0.5
    shot "$dir/prompt.png" "$(find_named '^Quillet$' | head -n 1)"
    keys Escape
    gone_named '^Quillet$' || fail "$platform: the prompt stayed"
    keys alt+h a
    wait_named '^About Scrivlet$' || fail "$platform: no About box"
    sleep 0.5
    shot "$dir/about.png" "$(find_named '^About Scrivlet$' | head -n 1)"
    keys Return
    gone_named '^About Scrivlet$' || fail "$platform: the About box stayed"
    keys alt+f x
    wait_prompt && keys n
    wait_for_exit "$pid" 5 || fail "$platform: the program did not end"
}

# Each half in a subshell: its servers stop with it.
(
    lib_install_cleanup
    platform=x11
    start_xvfb
    export DISPLAY=$XVFB_DISPLAY
    start_desktop
    take_pictures "$pictures/x11"
) || exit 1
(
    lib_install_cleanup
    platform=wayland
    start_desktop
    take_pictures "$pictures/wayland"
) || exit 1

failed=()
for scene in "${scenes_list[@]}"; do
    if python3 "$compare" "$pictures/x11/$scene.png" "$pictures/wayland/$scene.png" >"$pictures/$scene.txt" 2>&1; then
        log "$scene: as on X11: $(tr '\n' ';' <"$pictures/$scene.txt")"
    else
        log "$scene: Wayland's picture differs from X11's: $(tr '\n' ';' <"$pictures/$scene.txt")"
        failed+=("$scene")
    fi
done
((${#failed[@]} == 0)) || fail "drawn otherwise on Wayland: ${failed[*]} (pictures in $pictures)"
log "the main window, the menu, Find, the save prompt and About show the same on X11 and on Wayland"
