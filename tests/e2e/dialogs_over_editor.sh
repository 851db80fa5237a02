#!/usr/bin/env bash
# Open, Save As, Page Setup and Print are dialogs of the editor's own window,
# shown by the editor itself: each is transient for the editor, of its class,
# centred on it, modal, has the keyboard and asks for neither minimise nor
# maximise; a click on the editor leaves the dialog on top and types nothing
# into the text. The window manager closing a dialog cancels it, and the
# editor answers again. No process of its own is started for any of them.
# Usage: dialogs_over_editor.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
lib_track_dir "$work"
printf 'kept' >"$work/a.txt"

start_openbox "$DISPLAY"
"$quillet" "$work/a.txt" >/dev/null 2>&1 & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window '^a.txt - Quillet$' 10) || fail "no window"
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 0.4

centre() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^[XY]=/ { p[$1] = $2 } /^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } END { print p["X"] + w / 2, p["Y"] + h / 2 }'; }
# The window highest in the window manager's stacking order of the two.
upper() {
    local order w top=""
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    for w in $order; do
        [[ $((w)) == $(($1)) ]] && top=$1
        [[ $((w)) == $(($2)) ]] && top=$2
    done
    echo "$top"
}

# check NAME KEYS: the dialog the keys open, checked and then closed by the
# window manager.
check() {
    local name=$1 dlg ex ey cx cy
    shift
    keys "$@"
    dlg=$(wait_for_window "$name" 10) || fail "$name: did not appear"
    sleep 0.5
    [[ $(xprop -id "$dlg" WM_CLASS) == "$(xprop -id "$id" WM_CLASS)" ]] ||
        fail "$name: its class is not the editor's: $(xprop -id "$dlg" WM_CLASS)"
    [[ $(xprop -id "$dlg" WM_TRANSIENT_FOR) == *"$(printf '0x%x' "$id")"* ]] ||
        fail "$name: not transient for the editor: $(xprop -id "$dlg" WM_TRANSIENT_FOR)"
    [[ $(xdotool getwindowpid "$dlg") == "$pid" ]] || fail "$name: shown by another process"
    [[ -z $(ps --ppid "$pid" -o pid=) ]] || fail "$name: the editor started $(ps --ppid "$pid" -o comm=)"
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

    # A click on the editor's text: the dialog stays over it and the text takes no keys.
    xdotool mousemove --window "$id" 60 200 click 1
    sleep 0.4
    [[ $(upper "$id" "$dlg") == "$dlg" ]] || fail "$name: the editor came over it"
    xdotool type --delay 30 "lost"
    sleep 0.2
    import -window root "$shots/$test_name-$(tr -dc 'a-z' <<<"${name,,}").png" 2>/dev/null

    wmctrl -i -c "$dlg"
    gone_named "$name" || fail "$name: the window manager could not close it"
    sleep 0.3
    [[ $(copy_all) == "kept" ]] || fail "$name: the text is '$(clipboard)', not 'kept'"
    keys End
}

check '^OpenFile$' alt+f o
check '^Save File As$' alt+f a
check '^Page Setup$' alt+f u
check '^Print$' alt+f p

# The editor still takes keys, and ends as usual.
xdotool type --delay 30 " here"
[[ $(copy_all) == "kept here" ]] || fail "the editor does not answer after the dialogs: '$(clipboard)'"
wmctrl -i -c "$id"
wait_prompt || fail "no question about the typed text at the end"
keys n
wait_for_exit "$pid" 5 || fail "the editor did not end"
log "ok"
