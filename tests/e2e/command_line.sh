#!/usr/bin/env bash
# The command line under a window manager: --help and --version answer with
# no window, a named file is open when the window first shows, and /p prints
# through the Print dialog alone and ends with 0, printed or cancelled.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
command -v pdftotext >/dev/null || fail "pdftotext is missing (run scripts/setup.sh)"
export XDG_CONFIG_HOME=$work/config HOME=$work
# No print server: the Print dialog offers printing to a PDF file.
export CUPS_SERVER=$work/no-cups.sock
start_openbox "$DISPLAY"

# --help and --version: standard output, exit 0, nothing on the screen.
out=$(timeout 10 "$quillet" --help) || fail "--help exited with $?"
[[ $out == "Usage: quillet [FILE]"* && $out == *"/p FILE"* && $out == *user.reg* ]] || fail "--help printed: $out"
out=$(timeout 10 "$quillet" --version) || fail "--version exited with $?"
[[ $out == "Quillet 1.0" ]] || fail "--version printed: $out"
# They need no display: asked over a plain terminal session, too.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$quillet" --version 2>&1) || fail "--version without a display exited with $?: $out"
[[ $out == "Quillet 1.0" ]] || fail "--version without a display printed: $out"

# Arguments that look like the toolkit's options are still the file's name.
(cd "$work" && exec "$quillet" --platform offscreen) & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window '^--platform offscreen - Quillet$' 10) || fail "--platform offscreen was not taken as a name"
wmctrl -i -c "$id"
wait_for_exit "$pid" 5 || fail "did not close"

printf 'first line of the notes\r\nsecond line' >"$work/my notes.txt"

# A named file: its caption is there the first time the window is seen.
(cd "$work" && exec "$quillet" "my notes.txt") & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window 'Quillet' 10) || fail "no window"
first=$(caption "$id")
[[ $first == "my notes.txt - Quillet" ]] || fail "first caption: '$first'"
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 0.4
import -window root "$shots/command_line_file.png"
[[ $(copy_all) == $'first line of the notes\r\nsecond line' ]] || fail "the text is not the file's"
wmctrl -i -c "$id"
wait_for_exit "$pid" 5 || fail "did not close"

# Print mode: only the Print dialog is ever mapped. $1: Return or Escape.
print_mode() {
    local answer=$1 seen=$work/seen.txt rc
    : >"$seen"
    "$quillet" /p "$work/my notes.txt" & pid=$!
    lib_track_pid "$pid"
    # Every visible top-level window's name while the program runs.
    (while kill -0 "$pid" 2>/dev/null; do
        for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do caption "$w"; echo; done >>"$seen"
        sleep 0.05
    done) & watcher=$!
    wait_for_window '^Print$' 10 >/dev/null || fail "no Print dialog"
    sleep 0.5
    import -window root "$shots/command_line_print_$answer.png"
    if [[ $answer == Return ]]; then
        keys alt+f ctrl+a
        xdotool type --delay 10 "$work/out.pdf"
    fi
    keys "$answer"
    wait_for_exit "$pid" 10 || fail "print mode did not end after $answer"
    wait "$pid"; rc=$?
    wait "$watcher" 2>/dev/null
    ((rc == 0)) || fail "print mode exited with $rc after $answer"
    if grep -q 'Quillet' "$seen"; then
        fail "the main window was shown in print mode: $(sort -u "$seen" | tr '\n' '|')"
    fi
}

# Print mode writes the view flags when it ends, but no placement: its
# window was never shown.
export XDG_CONFIG_HOME=$work/print-config
print_mode Return
store=$XDG_CONFIG_HOME/quillet/user.reg
grep -q '"bToolbarVisible"=dword:00000001' "$store" || fail "no view flags after print mode: $(cat "$store" 2>&1)"
grep -q 'WindowPlacement' "$store" && fail "print mode stored a placement: $(cat "$store")"
[[ -s $work/out.pdf ]] || fail "no PDF was written"
text=$(pdftotext -layout "$work/out.pdf" - | sed 's/[[:space:]]*$//' | grep -v '^$')
[[ $text == $'first line of the notes\nsecond line' ]] || fail "printed: $text"
rm -f "$work/out.pdf"

print_mode Escape
[[ ! -e $work/out.pdf ]] || fail "Cancel printed"
log "ok"
