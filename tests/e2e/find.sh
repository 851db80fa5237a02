#!/usr/bin/env bash
# Find and Find Next on a real desktop, X11 or Wayland: the Find dialog by keys and by the
# mouse, its options, the not-found box over it, and Find Next after it is
# closed. Each found match is read back through the desktop's clipboard.
# Usage: find.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

start_desktop
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
activate "$id"
sleep 0.5
read -r wx wy _ < <(client_rect "$id")
# The Search menu on the menu bar, and its two items below it.
search_menu() { xdotool mousemove --sync $((wx + 97)) $((wy + 10)) click 1; sleep 0.4; }
menu_item() { xdotool mousemove --sync $((wx + 110)) $((wy + $1)) click 1; sleep 0.4; }
find_by_mouse() { search_menu; menu_item 32; }
find_next_by_mouse() { search_menu; menu_item 50; }
find_dialog() { find_named '^Find$' | head -n 1; }
# What a copy put on the clipboard over 'none': through Xwayland it arrives
# a moment after the keys.
copied() {
    local got i
    got=$(clipboard)
    for ((i = 0; i < 20; i++)); do
        [[ $got != none ]] || ! on_wayland && break
        sleep 0.1
        got=$(clipboard)
    done
    printf '%s' "$got"
}
# The main window's selection, read through the clipboard; the Find dialog,
# when it is open, gets the keyboard back afterwards. Weston hands the
# keyboard to the dialog on a click on the main window's frame, so there the
# copy goes through the Edit menu by the mouse.
selected() {
    printf 'none' | set_clipboard
    local dialog
    dialog=$(find_dialog)
    if on_wayland; then
        xdotool mousemove --sync $((wx + 52)) $((wy + 10)) click 1
        sleep 0.4
        xdotool mousemove --sync $((wx + 67)) $((wy + 94)) click 1  # Edit > Copy, below Undo, Redo and Cut
        sleep 0.3
    else
        activate "$id"
        sleep 0.2
        keys ctrl+c
    fi
    copied
    [[ -z $dialog ]] || { activate "$dialog"; sleep 0.2; }
}
expect_selected() { local got; got=$(selected); [[ $got == "$1" ]] || fail "$2: selected '$got', not '$1'"; }

# Sixty lines, then the words searched for, so the first match lies below
# what the window shows.
text=$(for i in $(seq 1 60); do echo "filler line $i"; done; printf 'the FOOD is foo_bar\na Foo here\nlast foo.')
printf '%s' "$text" | set_clipboard
# Through Xwayland the clipboard reaches the compositor a moment later: a
# busy machine may paste what was there before, so paste over it again.
for ((try = 0; try < 5; try++)); do
    sleep 0.3
    keys ctrl+a ctrl+v ctrl+Home
    [[ $(copy_all) == "$text" ]] && break
    printf '%s' "$text" | set_clipboard
done
[[ $(copy_all) == "$text" ]] || fail "the text did not paste in"
# The desktop's selection colour, from the first line selected.
keys ctrl+Home shift+End
shot "$shots/find_highlight.png" "$id"
# The commonest colour of the line but white (the glyphs' edges are blends).
highlight=$(convert "$shots/find_highlight.png" -crop 100x10+0+63 -format %c histogram:info: | sort -rn |
    grep -o '#[0-9A-F]\{6\}' | grep -v '#FFFFFF' | head -n 1)
[[ -n $highlight ]] || fail "no selection colour on the first line"
keys ctrl+Home
# Pixels of the selection colour in the main window.
highlighted() {
    shot "$shots/$1.png" "$id"
    convert "$shots/$1.png" -fill black +opaque "$highlight" -fill white -opaque "$highlight" -format "%[fx:int(mean*w*h)]" info:
}

# Find Next with no search text yet asks for one.
keys alt+s n
wait_named '^Find$' || fail "Find Next without a search text opened no dialog"
dialog=$(find_dialog)
import -window root "$shots/find_dialog.png"

# A word and Enter: the next match, scrolled into view.
xdotool type --delay 30 "foo"
keys Return
(($(highlighted find_scrolled) > 50)) || fail "the match below the window was not scrolled into view"
expect_selected "FOO" "the first match"
keys Return
expect_selected "foo" "the second match"
# Match case passes over "Foo".
keys alt+c Return
expect_selected "foo" "with match case"
# Up with whole word: "Foo", then foo_bar's "foo", then not FOOD's.
keys alt+c alt+w alt+u Return
expect_selected "Foo" "up, whole word"
keys Return
expect_selected "foo" "up again, whole word"
keys Return
wait_prompt || fail "no 'Search string not found' when nothing was left"
import -window root "$shots/find_not_found.png"
keys Return
gone_named '^Quillet$' || fail "OK left the box open"
on_wayland || [[ $(xdotool getactivewindow) == "$dialog" ]] || fail "OK did not return to the Find dialog"
# The dialog still answers the keyboard: Down, then Escape closes it.
keys alt+d Escape
gone_named '^Find$' || fail "Escape left the Find dialog open"
on_wayland || [[ $(xdotool getactivewindow) == "$id" ]] || fail "the main window is not active after Escape"
printf 'none' | set_clipboard
keys ctrl+c
[[ $(copied) == "foo" ]] || fail "the text has not the keyboard after Escape (copied '$(clipboard)')"

# Find Next without the dialog, by keys and by the mouse, with the last options.
keys alt+s n
expect_selected "Foo" "Find Next by keys"
find_next_by_mouse
expect_selected "foo" "Find Next by the mouse"
keys alt+s n
wait_prompt || fail "Find Next at the last match said nothing"
keys Return
gone_named '^Quillet$' || fail "OK left the box open"

# Search > Find by the mouse: the last text and options.
find_by_mouse
wait_named '^Find$' || fail "Search > Find opened no dialog"
import -window root "$shots/find_reopened.png"
printf 'none' | set_clipboard
keys ctrl+a ctrl+c
[[ $(copied) == "foo" ]] || fail "the dialog opened with '$(clipboard)', not the last search text"
keys Escape
gone_named '^Find$' || fail "Escape left the Find dialog open"

# The pasted text is unsaved: No to the prompt ends it.
keys alt+f x
wait_prompt || fail "Exit did not ask about the pasted text"
keys n
wait_for_exit "$pid" 3 || fail "Exit did not end the program"
wait "$pid"; rc=$?
[[ $rc == 0 ]] || fail "exit code $rc"
log "Find by keys and mouse, Enter, match case, whole word, up and down, the not-found box over the dialog, Escape, Find Next by keys and mouse"
