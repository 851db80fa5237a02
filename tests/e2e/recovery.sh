#!/usr/bin/env bash
# A killed program's unsaved text comes back: typed into a file and into an
# untitled text, then SIGKILL two seconds after the last key; the next start
# offers it, Yes (the default, Return) restores the bytes and the name, the
# file on disk untouched until Save writes exactly them.
# Usage: recovery.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
: "${XDG_STATE_HOME:?needs a state folder of its own}"
copies=$XDG_STATE_HOME/quillet/recovery

ended() { ! kill -0 "$pid" 2>/dev/null; }
kill_after_pause() {
    sleep 2
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
}
# Starts the program with $@, answers the offer with Return, waits for the window.
restart_and_accept() {
    start_program "$@"
    wait_prompt || fail "no offer of the text at the start after the kill"
    shot "$shots/$test_name-offer.png"
    keys Return
    gone_named '^Quillet$' || fail "the offer stayed"
    main_window_up || fail "no window after the offer"
}

start_desktop
printf 'original\n' >"$work/doc.txt"
start_program doc.txt
main_window_up || fail "no window"
keys ctrl+End
xdotool type --delay 30 "typed	line"
keys Return
xdotool type --delay 30 "two"
kill_after_pause
cmp -s "$work/doc.txt" <(printf 'original\n') || fail "the kill changed the file"

restart_and_accept doc.txt
[[ $(caption "$id") == "doc.txt - Quillet" ]] || fail "caption after the restore: '$(caption "$id")'"
cmp -s "$work/doc.txt" <(printf 'original\n') || fail "the restore wrote the file before a save"
keys ctrl+s
sleep 0.5
cmp -s "$work/doc.txt" <(printf 'original\ntyped\tline\ntwo') ||
    fail "Save wrote '$(od -c "$work/doc.txt" | head -3)'"
compgen -G "$copies/*.copy" >/dev/null && fail "a copy is left after the save: $(ls "$copies")"
close_window "$id"
wait_for_exit "$pid" 10 || fail "the program did not end"
[[ -z $(ls -A "$copies") ]] || fail "a normal end left $(ls "$copies")"

# Untitled.
start_program
main_window_up || fail "no window"
xdotool type --delay 30 "untitled words"
kill_after_pause
restart_and_accept
[[ $(caption "$id") == "Untitled - Quillet" ]] || fail "caption: '$(caption "$id")'"
[[ $(copy_all) == "untitled words" ]] || fail "restored '$(copy_all)'"
# Recovered and unsaved, it is kept again: this kill loses nothing either.
kill -KILL "$pid"
wait "$pid" 2>/dev/null
restart_and_accept
[[ $(copy_all) == "untitled words" ]] || fail "restored twice: '$(copy_all)'"
kill -KILL "$pid"
log "ok"
