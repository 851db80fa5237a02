#!/usr/bin/env bash
# A file dragged from another Wayland client onto the window opens as File,
# Open would; text dragged into the edit area goes in there. The drag source
# is a small GTK client of the test's own, found on the screen by its colour.
# Usage: drop.sh QUILLET
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source_py=$(dirname "${BASH_SOURCE[0]}")/drag_source.py
start_weston
printf 'first file\n' >"$work/first.txt"
printf 'dropped file\n' >"$work/dropped file.txt"
write_placement 3 100 100 700 500   # maximised: the window is wherever the source is not
quillet_args=("$work/first.txt")
start_quillet WAYLAND_DEBUG=1
wait_focused 10 || fail "no window"

# The source's window: the middle of its magenta pixels on a screenshot.
find_source() {
    local i at
    for ((i = 0; i < 50; i++)); do
        import -window root -depth 8 "$work/screen.ppm" 2>/dev/null
        at=$(python3 - "$work/screen.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
magic, w, h, depth = data.split(maxsplit=4)[:4]
w, h = int(w), int(h)
pixels = data[len(data) - w * h * 3:]
xs, ys = [], []
for y in range(0, h, 4):
    row = pixels[y * w * 3:(y + 1) * w * 3]
    for x in range(0, w, 4):
        if row[3 * x:3 * x + 3] == b"\xff\x00\xff":
            xs.append(x)
            ys.append(y)
if len(xs) > 100:
    print((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
PY
)
        [[ -n $at ]] && { echo "$at"; return 0; }
        sleep 0.1
    done
    return 1
}

# drag KIND VALUE: from the source to a point of the edit area away from it.
drag() {
    local sx sy tx ty step
    GDK_BACKEND=wayland /usr/bin/python3 "$source_py" "$1" "$2" 2>>"$work/source.err" &
    local source=$!
    lib_track_pid "$source"
    read -r sx sy <<<"$(find_source)" || fail "the drag source did not show"
    [[ -n ${sy:-} ]] || fail "the drag source did not show"
    tx=$((sx > 500 ? sx - 300 : sx + 300))
    ty=$((sy > 400 ? sy - 150 : sy + 150))
    point_at "$sx" "$sy"
    xdotool mousedown 1
    for ((step = 1; step <= 20; step++)); do
        xdotool mousemove $((sx + (tx - sx) * step / 20)) $((sy + (ty - sy) * step / 20))
        sleep 0.03
    done
    sleep 0.3
    xdotool mouseup 1
    wait_for_exit "$source" 5 || fail "the drag of $1 never ended"
    sleep 0.5
}
caption() { grep -o 'set_title("[^"]*")' "$work/err" | tail -n 1 | sed 's/^set_title("//; s/")$//'; }
# The compositor gives the keyboard back to no one when the source goes: a click first.
text() { click_at 900 650; keys ctrl+a ctrl+c; timeout 5 wl-paste -n 2>/dev/null; }

drag file "$work/dropped file.txt"
[[ $(caption) == "dropped file.txt - Quillet" ]] || fail "the caption after the file's drop is '$(caption)'"
[[ $(text) == "dropped file" ]] || fail "the text after the file's drop is '$(text)'"

drag text ' and text'
[[ $(text) == $'dropped file\n and text' ]] || fail "the text after the text's drop is '$(text)'"
import -window root "$shots/$test_name.png" 2>/dev/null
log "ok"
