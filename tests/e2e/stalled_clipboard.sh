#!/usr/bin/env bash
# Another program takes the clipboard and then stops answering: opening the
# Edit menu must not wait on it, and a paste gives up after about a second.
# Usage: stalled_clipboard.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

start_openbox "$DISPLAY"
export XDG_CONFIG_HOME=$(mktemp -d)
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 0.5
xdotool type --delay 30 "kept"

# The owner: xclip holding the clipboard in the foreground, then stopped.
stall_owner() {
    printf 'never handed over' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 & owner=$!
    lib_track_pid "$owner"
    for ((i = 0; i < 50; i++)); do
        [[ $(timeout 2 xclip -o -selection clipboard 2>/dev/null) == 'never handed over' ]] && break
        sleep 0.1
    done
    kill -STOP "$owner"
}
release_owner() { kill -CONT "$owner"; kill "$owner" 2>/dev/null; wait "$owner" 2>/dev/null; }
elapsed_ms() { echo $((($(date +%s%N) - $1) / 1000000)); }

# Opening the Edit menu twice: the editor answers at once, as the text it
# types and copies right after shows.
stall_owner
start=$(date +%s%N)
xdotool key --clearmodifiers --delay 40 alt+e Escape Escape alt+e Escape Escape
xdotool type --delay 30 "."
[[ $(copy_all) == 'kept.' ]] || fail "after the menus the text is '$(clipboard)'"
menu_ms=$(elapsed_ms "$start")
release_owner
log "two Edit menu openings with a stalled owner, typing and copying took ${menu_ms} ms"
((menu_ms < 3000)) || fail "the menus waited on the stalled owner (${menu_ms} ms)"

# A paste waits about a second and pastes nothing; the editor then types on.
# The text is read from the primary selection, which is ours once Ctrl+A
# has selected it (the clipboard is still the stalled owner's).
primary() { timeout 1 xclip -o -selection primary 2>/dev/null; }
stall_owner
start=$(date +%s%N)
xdotool key --clearmodifiers ctrl+End ctrl+v
xdotool type --delay 30 "!"
xdotool key --clearmodifiers ctrl+a
for ((i = 0; i < 100; i++)); do
    [[ $(primary) == 'kept.!' ]] && break
    sleep 0.05
done
paste_ms=$(elapsed_ms "$start")
[[ $(primary) == 'kept.!' ]] || fail "after the stalled paste the text is '$(primary)'"
release_owner
log "a paste from a stalled owner, typing and selecting took ${paste_ms} ms"
((paste_ms < 4000)) || fail "the paste waited ${paste_ms} ms"
((paste_ms >= 900)) || fail "the paste did not wait for the owner at all (${paste_ms} ms)"

# Once another program answers again, its text pastes.
printf 'handed over' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 & owner=$!
lib_track_pid "$owner"
sleep 0.3
keys ctrl+End ctrl+v
[[ $(copy_all) == 'kept.!handed over' ]] || fail "a live owner's paste gave '$(clipboard)'"

wmctrl -i -c "$id"
wait_prompt || fail "closing a changed text did not ask"
keys n
wait_for_exit "$pid" 3 || fail "did not close"
