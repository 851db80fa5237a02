#!/usr/bin/env bash
# The view flags and the window's placement kept from one run to the next, on
# a real X server with a window manager: the first run's defaults, a run that
# hides the toolbar, wraps and maximises, a store holding one short value, and
# a window moved and resized, and stored rectangles that do not fit.
# Usage: settings_kept.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

start_openbox "$DISPLAY"

# Client rectangle on the screen: x y width height.
geometry() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} /Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x, y, w, h}'; }
maximized() { xprop -id "$1" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ'; }

start() {
    "$quillet" & pid=$!
    lib_track_pid "$pid"
    id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    sleep 0.5
}

# Exit from the File menu; the program must end with 0.
quit() {
    keys alt+f x
    wait_for_exit "$pid" 5 || fail "Exit did not end the program"
    wait "$pid"
    local rc=$?
    [[ $rc == 0 ]] || fail "exit code $rc"
}

# Opens the View menu by keyboard, saves its picture as $1 and leaves
# `view_items` with its lines "middle-row tick"; `popup_x`, `popup_y` for clicks.
view_menu() {
    keys alt+v
    local line
    line=$(xwininfo -root -children | grep '"quillet": ("quillet"' | head -n 1)
    [[ $line =~ ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) ]] || fail "no View menu opened"
    popup_x=${BASH_REMATCH[3]} popup_y=${BASH_REMATCH[4]}
    import -window root -crop "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}+$popup_x+$popup_y" +repage "$shots/$1"
    view_items=$(python3 "$(dirname "${BASH_SOURCE[0]}")/menu_items.py" "$shots/$1") || fail "could not read the View menu"
    [[ $(wc -l <<<"$view_items") == 3 ]] || fail "the View menu shows $(wc -l <<<"$view_items") items"
}
ticks() { cut -d' ' -f2 <<<"$view_items" | tr '\n' ' ' | sed 's/ $//'; }

# Whether the toolbar's band under the menu bar is drawn: a plain grey strip
# right of its buttons, where the text area would be white.
toolbar_shown() {
    local x y w h mean
    read -r x y w h < <(geometry "$id")
    mean=$(import -window root -crop "200x20+$((x + w - 220))+$((y + 21 + 10))" +repage -colorspace gray \
        -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m < 0.97) }'
}

# --- a first run without a store: both bars, no wrap, a normal window
start
maximized "$id" && fail "the first run started maximised"
toolbar_shown || fail "the first run shows no toolbar"
view_menu first_run_view.png
[[ $(ticks) == "1 1 0" ]] || fail "first run: View ticks are '$(ticks)', expected Tool Bar, Status Bar, no Wrap Text"
keys Escape Escape
read -r x0 y0 w0 h0 < <(geometry "$id")

# Hide the toolbar with the mouse: the View menu's title, then its first item.
first_row=$(head -n 1 <<<"$view_items" | cut -d' ' -f1)
xdotool mousemove --sync $((popup_x + 10)) $((y0 + 10)) click 1
sleep 0.4
xdotool mousemove --sync $((popup_x + 40)) $((popup_y + first_row)) click 1
sleep 0.4
toolbar_shown && fail "Tool Bar from the View menu left the toolbar shown"
# Wrap on with the keyboard: Down past Status Bar and the separator.
keys alt+v Down Down Return
wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz
sleep 0.8
maximized "$id" || fail "the window manager did not maximise the window"
import -window root "$shots/before_exit.png"
quit
grep -q '"bToolbarVisible"=dword:00000000' "$settings_file" || fail "the toolbar's flag was not stored: $(cat "$settings_file")"
grep -q '"bWrapText"=dword:00000001' "$settings_file" || fail "the wrap flag was not stored: $(cat "$settings_file")"

# --- the next start: no toolbar, wrap on, maximised; restoring gives the old place
start
maximized "$id" || fail "the second run did not start maximised"
read -r _ _ mw mh < <(geometry "$id")
((mw > w0 && mh > h0)) || fail "maximised window is ${mw}x$mh, no larger than ${w0}x$h0"
toolbar_shown && fail "the second run shows the toolbar"
view_menu second_run_view.png
[[ $(ticks) == "0 1 1" ]] || fail "second run: View ticks are '$(ticks)', expected Status Bar and Wrap Text only"
keys Escape Escape
wmctrl -i -r "$id" -b remove,maximized_vert,maximized_horz
sleep 0.8
read -r x y w h < <(geometry "$id")
[[ "$x $y $w $h" == "$x0 $y0 $w0 $h0" ]] || fail "restored to $x,$y ${w}x$h, not the first run's $x0,$y0 ${w0}x$h0"

# Moved and resized by the window manager, the window comes back there.
xdotool windowmove "$id" 150 120 windowsize "$id" 600 450
sleep 0.8
read -r x1 y1 w1 h1 < <(geometry "$id")
[[ "$w1 $h1" == "600 450" ]] || fail "the window manager made it ${w1}x$h1"
quit
start
maximized "$id" && fail "the third run started maximised"
read -r x y w h < <(geometry "$id")
[[ "$x $y $w $h" == "$x1 $y1 $w1 $h1" ]] || fail "third run at $x,$y ${w}x$h, not $x1,$y1 ${w1}x$h1"
import -window root "$shots/third_run.png"
quit

# --- a store whose status bar flag is the single byte 0: only that bar is off
fresh_settings
mkdir -p "$(dirname "$settings_file")"
printf 'Quillet user registry 1\n\n[Software\\Halvornik Software\\Scrivlet\\1.0]\n"bStatusVisible"=hex(4):00\n' \
    >"$settings_file"
start
view_menu short_value_view.png
[[ $(ticks) == "1 0 0" ]] || fail "with bStatusVisible a single 0 byte the View ticks are '$(ticks)'"
keys Escape Escape
import -window root "$shots/short_value.png"
quit
grep -q '"bStatusVisible"=dword:00000000' "$settings_file" || fail "the flag was not written back as four bytes"

# --- stored rectangles that do not fit: each start shows the window wholly on
# the screen, no larger than it and large enough to see
read -r sw sh < <(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')
for rect in "-2147483648 -2147483648 2147483647 2147483647" "0 0 100000 100000" "300 300 301 301"; do
    fresh_settings
    # shellcheck disable=SC2086  # four numbers
    write_placement 1 $rect
    start
    read -r x y w h < <(geometry "$id")
    ((x >= 0 && y >= 0 && x + w <= sw && y + h <= sh)) || fail "stored $rect: shown at $x,$y ${w}x$h on ${sw}x$sh"
    ((w >= 100 && h >= 20)) || fail "stored $rect: shown only ${w}x$h"
    quit
done

log "defaults, hidden toolbar, wrap and maximised kept; placement restored to ${w1}x$h1 at $x1,$y1; a one-byte flag read"
