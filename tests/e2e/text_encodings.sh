#!/usr/bin/env bash
# Files beyond ASCII on a real X server: a UTF-8 file and a Windows-1252 file
# open through the chooser and show as written, a typed "é" is saved in each
# file's own encoding (so is another program's primary selection pasted with
# the middle button), a dead key composes, and names in accents and Cyrillic
# open, save and show in the caption. The bytes on disk are checked exactly.
# Usage: text_encodings.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
# Dead keys compose by the locale's table, which C.UTF-8 has.
export LANG=C.UTF-8 XDG_CONFIG_HOME=$work/config
unset XCOMPOSEFILE QT_IM_MODULE
setxkbmap -display "$DISPLAY" us

choose() {
    wait_named "$1" || fail "the '$1' chooser did not appear"
    sleep 0.5
    keys ctrl+a
    xdotool type --delay 20 "$2"
    accept_chooser "$1" || fail "the chooser stayed open"
    sleep 0.5  # xdotool put back the keys it borrowed for the name's letters
}
open_file() {
    keys alt+f o
    choose 'OpenFile' "$1"
    [[ $(caption "$id") == "$(basename "$1") - Quillet" ]] || fail "caption after opening $1: '$(caption "$id")'"
}
# Saves and checks the file is its old bytes ($2) followed by exactly $3.
saved_as() {
    keys alt+f s
    sleep 0.5
    local expected=$work/expected
    { cat "$2"; printf '%b' "$3"; } > "$expected"
    cmp -s "$1" "$expected" || fail "$(basename "$1") holds $(xxd -p "$1" | tail -c 40), wanted $(xxd -p "$expected" | tail -c 40)"
}

printf 'Caf\xc3\xa9, \xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac, \xe4\xb8\xad\xe6\x96\x87, \xf0\x9f\x98\x80\n' > "$work/utf8.txt"
printf 'Caf\xe9 na\xefve \x93quoted\x94\n' > "$work/legacy.txt"
cp "$work/utf8.txt" "$work/utf8.orig"
cp "$work/legacy.txt" "$work/legacy.orig"

start_openbox "$DISPLAY"
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 0.4

# UTF-8: shown as written, and "é" adds its two bytes.
open_file "$work/utf8.txt"
import -window root "$shots/utf8_file.png"
[[ $(copy_all) == $(cat "$work/utf8.orig") ]] || fail "the UTF-8 text copies as '$(clipboard)'"
keys ctrl+End eacute
saved_as "$work/utf8.txt" "$work/utf8.orig" '\xc3\xa9'
iconv -f UTF-8 -t UTF-8 "$work/utf8.txt" > /dev/null || fail "the saved file is not valid UTF-8"

# Windows-1252: its accents show, and "é" is its one byte there.
open_file "$work/legacy.txt"
import -window root "$shots/legacy_file.png"
[[ $(copy_all) == 'Café naïve “quoted”' ]] || fail "the Windows-1252 text copies as '$(clipboard)'"
primary=$(timeout 5 xclip -o -selection primary 2>/dev/null)
[[ $primary == 'Café naïve “quoted”' ]] || fail "the primary selection holds '$primary'"
# Another program's selection, pasted with the middle button at the first row's end.
printf 'ü' | xclip -selection primary
sleep 0.3
read -r wx wy < <(xwininfo -id "$id" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x, y}')
xdotool mousemove --sync $((wx + 600)) $((wy + 21 + 38 + 2 + 7)) click 2
sleep 0.3
keys ctrl+End eacute
saved_as "$work/legacy.txt" <(printf 'Caf\xe9 na\xefve \x93quoted\x94\xfc\n') '\xe9'
cp "$work/legacy.txt" "$work/legacy.orig"

# Names beyond ASCII: open, save, caption.
for name in 'café ü.txt' 'файл.txt'; do
    printf 'x' > "$work/$name"
    open_file "$work/$name"
    keys ctrl+End y
    saved_as "$work/$name" <(printf 'x') 'y'
    [[ $(caption "$id") == "$name - Quillet" ]] || fail "caption after saving '$name': '$(caption "$id")'"
done
import -window root "$shots/cyrillic_name.png"

# A dead key: acute, then e.
setxkbmap -display "$DISPLAY" us intl
sleep 0.3
open_file "$work/utf8.txt"
keys ctrl+End dead_acute e dead_diaeresis u
saved_as "$work/utf8.txt" "$work/utf8.orig" '\xc3\xa9\xc3\xa9\xc3\xbc'
open_file "$work/legacy.txt"
keys ctrl+End dead_acute e
saved_as "$work/legacy.txt" "$work/legacy.orig" '\xe9'
setxkbmap -display "$DISPLAY" us

log "UTF-8 and Windows-1252 files kept their encodings, a dead key composed, names in accents and Cyrillic worked"
wmctrl -i -c "$id"
wait_for_exit "$pid" 3 || fail "did not close"
