#!/usr/bin/env bash
# A Wayland compositor places windows itself and tells no program where. The
# size and the maximised state kept in the settings come back; the position
# is left to the compositor, and the one kept (from an X session, say) is
# stored back unchanged rather than replaced by one that means nothing. The
# window also tells the compositor which desktop entry it belongs to.
# Usage: placement.sh QUILLET
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
start_weston

# run LABEL: the program until its window is up, then File, Exit.
run() {
    start_quillet WAYLAND_DEBUG=1
    wait_focused 10 || fail "$1: no window"
    import -window root "$shots/$test_name-$1.png" 2>/dev/null
    keys alt+f x
    wait_for_exit "$pid" 5 || fail "$1: File, Exit did not end the program"
}

# No settings yet: whatever is stored is a place on the screen, not the
# compositor's hidden origin shifted by the window's frame.
fresh=$work/fresh
XDG_CONFIG_HOME=$fresh settings_file=$fresh/quillet/user.reg run first
read -r show left top right bottom <<<"$(XDG_CONFIG_HOME=$fresh settings_file=$fresh/quillet/user.reg read_placement)"
[[ -n ${bottom:-} ]] || fail "first run: no placement stored"
((left >= 0 && top >= 0)) || fail "first run stored the position ($left,$top)"

grep -q 'xdg_toplevel@[0-9]*\.set_app_id("org\.quillet\.Quillet")' "$work/err" ||
    fail "the window's app_id is not the desktop entry's name: $(grep -o 'set_app_id([^)]*)' "$work/err")"

# A normal window: the stored size on the compositor, everything stored back.
write_placement 1 300 200 1000 700
run normal
grep -q 'set_window_geometry(0, 0, 700, 500)' "$work/err" ||
    fail "the window is not 700x500: $(grep -o 'set_window_geometry([^)]*)' "$work/err" | tail -n 1)"
[[ $(read_placement) == "1 300 200 1000 700" ]] || fail "normal: stored back as $(read_placement)"

# A maximised one: maximised on the compositor, its normal place kept.
write_placement 3 300 200 1000 700
run maximised
grep -q 'xdg_toplevel@[0-9]*\.set_maximized()' "$work/err" || fail "the window was not maximised"
[[ $(read_placement) == "3 300 200 1000 700" ]] || fail "maximised: stored back as $(read_placement)"
log "ok"
