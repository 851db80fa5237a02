#!/usr/bin/env bash
# Open, Save As, Page Setup and Print are dialogs of the editor's own window,
# shown by the editor itself, on X11 and on Wayland: each stands above the
# editor, a click on the editor leaves it on top and types nothing into the
# text, and the desktop's close button cancels it, the editor answering
# again. On X11 each is also transient for the editor, of its class, modal,
# centred on it, has the keyboard and asks for neither minimise nor
# maximise. On Wayland, where Qt's frame has both buttons, minimise and
# maximise leave the dialog where it was. No process of its own is started.
# Usage: dialogs_over_editor.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
lib_track_dir "$work"
printf 'kept' >"$work/a.txt"

start_desktop
"$quillet" "$work/a.txt" >/dev/null 2>&1 & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window '^a.txt - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.4

centre() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^[XY]=/ { p[$1] = $2 } /^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } END { print p["X"] + w / 2, p["Y"] + h / 2 }'; }
# The window of the two highest in the desktop's stacking order.
upper() {
    if on_wayland; then
        weston_views | awk -v a="$1" -v b="$2" '$1 == a || $1 == b { print $1; exit }'
        return
    fi
    local order w top=""
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    for w in $order; do
        [[ $((w)) == $(($1)) ]] && top=$1
        [[ $((w)) == $(($2)) ]] && top=$2
    done
    echo "$top"
}
# The process that shows window $1.
owner_pid() { if on_wayland; then echo "${1%%/*}"; else xdotool getwindowpid "$1"; fi; }
# A click on the text, well inside the editor's client area.
click_text() {
    local x y w h
    read -r x y w h < <(client_rect "$id")
    # From outside the output first: weston follows the X pointer by its moves.
    xdotool mousemove 1200 1000 sleep 0.1 mousemove $((x + 40)) $((y + h - 60)) sleep 0.2 click 1
    sleep 0.4
}
# A click on the button $2 places left of the close button in the frame Qt
# draws on Wayland (1: maximise, 2: minimise).
click_frame_button() {
    local x y w cy
    read -r x y w cy < <(weston_views | awk -v id="$1" '$1 == id { print $3, $4, $5, $8; exit }')
    xdotool mousemove 1200 1000 sleep 0.1 mousemove $((x + w - 20 - 23 * $2)) $((y + (cy - y) / 2)) sleep 0.2 click 1
    sleep 0.8
}

x11_checks() {
    local name=$1 dlg=$2 ex ey cx cy flags functions decorations
    [[ $(xprop -id "$dlg" WM_CLASS) == "$(xprop -id "$id" WM_CLASS)" ]] ||
        fail "$name: its class is not the editor's: $(xprop -id "$dlg" WM_CLASS)"
    [[ $(xprop -id "$dlg" WM_TRANSIENT_FOR) == *"$(printf '0x%x' "$id")"* ]] ||
        fail "$name: not transient for the editor: $(xprop -id "$dlg" WM_TRANSIENT_FOR)"
    [[ $(xdotool getwindowfocus) == "$dlg" ]] || fail "$name: does not have the keyboard"
    read -r ex ey < <(centre "$id")
    read -r cx cy < <(centre "$dlg")
    awk -v a="$ex" -v b="$ey" -v c="$cx" -v d="$cy" 'BEGIN { exit !((a - c) ^ 2 < 2500 && (b - d) ^ 2 < 2500) }' ||
        fail "$name: not centred on the editor: $cx,$cy against $ex,$ey"
    # Motif hints: flags, functions, decorations. Openbox offers the buttons
    # anyway (it lets no hint take them away), so the hints are what is checked.
    read -r flags functions decorations _ < <(xprop -id "$dlg" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
    ((flags & 1 && flags & 2)) || fail "$name: no Motif functions and decorations: $(xprop -id "$dlg" _MOTIF_WM_HINTS)"
    ((functions & 0x18 || decorations & 0x60)) &&
        fail "$name: asks to be minimised or maximised: $(xprop -id "$dlg" _MOTIF_WM_HINTS)"
    xprop -id "$dlg" _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_DIALOG' ||
        fail "$name: not a dialog: $(xprop -id "$dlg" _NET_WM_WINDOW_TYPE)"
    xprop -id "$dlg" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "$name: not modal: $(xprop -id "$dlg" _NET_WM_STATE)"
}

# check NAME KEYS: the dialog the keys open, checked and then closed by the
# desktop's close button.
check() {
    local name=$1 dlg
    shift
    keys "$@"
    dlg=$(wait_for_window "$name" 10) || fail "$name: did not appear"
    sleep 0.5
    [[ $(owner_pid "$dlg") == "$pid" ]] || fail "$name: shown by another process"
    [[ -z $(ps --ppid "$pid" -o pid=) ]] || fail "$name: the editor started $(ps --ppid "$pid" -o comm=)"
    [[ $(upper "$id" "$dlg") == "$dlg" ]] || fail "$name: not above the editor"
    on_wayland || x11_checks "$name" "$dlg"

    click_text
    [[ $(upper "$id" "$dlg") == "$dlg" ]] || fail "$name: the editor came over it"
    xdotool type --delay 30 "lost"
    sleep 0.2
    shot "$shots/$test_name-$(tr -dc 'a-z' <<<"${name,,}").png"

    close_window "$dlg"
    gone_named "$name" || fail "$name: the desktop's close button did not close it"
    sleep 0.3
    [[ $(copy_all) == "kept" ]] || fail "$name: the text is '$(clipboard)', not 'kept'"
    keys End
}

check '^OpenFile$' alt+f o
check '^Save File As$' alt+f a
check '^Page Setup$' alt+f u
check '^Print$' alt+f p

if on_wayland; then
    keys alt+f o
    dlg=$(wait_for_window '^OpenFile$' 10) || fail "no chooser for the frame's buttons"
    sleep 0.5
    read -r _ _ _ _ w h _ < <(weston_views | awk -v id="$dlg" '$1 == id')
    click_frame_button "$dlg" 1
    [[ $(weston_views | awk -v id="$dlg" '$1 == id { print $5, $6 }') == "$w $h" ]] ||
        fail "maximise changed the chooser's size to $(weston_views | awk -v id="$dlg" '$1 == id { print $5 "x" $6 }')"
    click_frame_button "$dlg" 2
    dlg=$(wait_for_window '^OpenFile$' 5) || fail "minimise took the chooser out of reach"
    [[ $(upper "$id" "$dlg") == "$dlg" ]] || fail "the chooser shown again is not above the editor"
    keys Escape
    gone_named '^OpenFile$' || fail "the chooser stayed after Escape"
fi

# The editor still takes keys, and ends as usual.
xdotool type --delay 30 " here"
[[ $(copy_all) == "kept here" ]] || fail "the editor does not answer after the dialogs: '$(clipboard)'"
close_window "$id"
wait_prompt || fail "no question about the typed text at the end"
keys n
wait_for_exit "$pid" 5 || fail "the editor did not end"
log "ok"
