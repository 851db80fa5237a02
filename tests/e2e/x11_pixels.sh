#!/usr/bin/env bash
# On X11 a window's pixels reach the server through memory they share (after
# its first frame, which goes in the requests) or, on a server without
# MIT-SHM, in the requests themselves. On both the main
# window with a typed text shows the same, and shows it again where a closed
# menu and a Find dialog moved away uncovered it. The pictures are the client area's, compared pixel by pixel: the
# caret's blink is all that may differ.
# Usage: x11_pixels.sh QUILLET (DISPLAY set by the test run; not used)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
pictures=$(dirname "$quillet")/e2e/x11_pixels
caret_pixels=100  # more than a blinking caret covers, far less than a menu

# Takes the pictures into $1 on the desktop already started.
take_pictures() {
    local dir=$1 find
    mkdir -p "$dir"
    rm -f "$dir"/*.png
    fresh_settings
    "$quillet" & pid=$!
    lib_track_pid "$pid"
    main_window_up || fail "$dir: no window"
    xdotool type --delay 20 "Covered and uncovered,"
    keys Return
    xdotool type --delay 20 "the text shows again."
    keys ctrl+Home
    shot "$dir/typed.png" "$id"
    keys alt+e
    sleep 0.3
    shot "$dir/menu.png" "$id"
    keys Escape Escape
    shot "$dir/menu_closed.png" "$id"
    keys alt+s f
    wait_named '^Find$' || fail "$dir: no Find dialog"
    find=$(find_named '^Find$' | head -n 1)
    read -r x y _ < <(client_rect "$id")
    xdotool windowmove --sync "$find" $((x + 20)) $((y + 20))
    sleep 0.3
    shot "$dir/covered.png" "$id"
    xdotool windowmove --sync "$find" 900 700
    sleep 0.5
    shot "$dir/uncovered.png" "$id"
    activate "$find"
    keys Escape
    gone_named '^Find$' || fail "$dir: the Find dialog stayed"
    activate "$id"
    keys alt+f x
    wait_prompt && keys n
    wait_for_exit "$pid" 5 || fail "$dir: the program did not end"
}

differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'; }

# Each server in a subshell: it stops with it.
for server in shared plain; do
    (
        lib_install_cleanup
        [[ $server == plain ]] && XVFB_OPTIONS="-extension MIT-SHM"
        start_xvfb
        export DISPLAY=$XVFB_DISPLAY
        has=no
        [[ $(xdpyinfo) =~ [[:space:]]MIT-SHM[[:space:]] ]] && has=yes
        [[ $server == shared && $has == no ]] && fail "Xvfb offers no MIT-SHM"
        [[ $server == plain && $has == yes ]] && fail "Xvfb kept MIT-SHM"
        start_desktop
        take_pictures "$pictures/$server"
    ) || exit 1
done

for server in shared plain; do
    dir=$pictures/$server
    # The pictures see what covers the window, so a window left undrawn would show.
    for covered in menu covered; do
        n=$(differing "$dir/typed.png" "$dir/$covered.png")
        ((n > caret_pixels)) || fail "$server: the $covered picture shows the text alone ($n pixels differ)"
    done
    for shown in menu_closed uncovered; do
        n=$(differing "$dir/typed.png" "$dir/$shown.png")
        ((n <= caret_pixels)) || fail "$server: $shown differs from the text before in $n pixels (pictures in $dir)"
    done
done
n=$(differing "$pictures/shared/typed.png" "$pictures/plain/typed.png")
((n <= caret_pixels)) || fail "the window differs in $n pixels without shared memory (pictures in $pictures)"
log "the window shows the same with shared memory and without, and again where it was uncovered"
