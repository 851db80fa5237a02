#!/usr/bin/env bash
# The clipboard between the program and another Wayland client, both ways,
# and an owner that stops answering: the Edit menu does not wait on it, a
# paste gives up after about a second and the editor goes on. The primary
# selection is tried where the compositor has one (weston 10 has none).
# Usage: clipboard.sh QUILLET
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
start_weston
printf 'kept' >"$work/text.txt"
quillet_args=("$work/text.txt")
start_quillet WAYLAND_DEBUG=1
wait_focused 10 || fail "no window"
theirs() { timeout 5 wl-paste -n 2>/dev/null; }
# Another client takes the clipboard ($1: its text), in the foreground, so
# that it can be stopped; the keyboard then comes back to the program.
take_clipboard() {
    printf '%s' "$1" | wl-copy --foreground >/dev/null 2>&1 &
    owner=$!
    lib_track_pid "$owner"
    for ((i = 0; i < 50; i++)); do
        [[ $(timeout 2 wl-paste -n 2>/dev/null) == "$1" ]] && break
        sleep 0.1
    done
    click_at 500 300
}
release_owner() { kill -CONT "$owner" 2>/dev/null; kill "$owner" 2>/dev/null; wait "$owner" 2>/dev/null; }

click_at 500 300
keys ctrl+a ctrl+c
[[ $(theirs) == kept ]] || fail "a copy here gave '$(theirs)' there"

take_clipboard ' and pasted'
keys ctrl+End ctrl+v ctrl+a ctrl+c
[[ $(theirs) == 'kept and pasted' ]] || fail "a paste from there gave '$(theirs)'"

# Stalled: the menus open at once, as the text typed and copied right after shows.
take_clipboard 'never handed over'
kill -STOP "$owner"
start=$(date +%s%N)
xdotool key --clearmodifiers --delay 40 alt+e Escape Escape alt+e Escape Escape
xdotool type --delay 30 "."
menu_ms=$(elapsed_ms "$start")
keys ctrl+a ctrl+c
[[ $(theirs) == 'kept and pasted.' ]] || fail "after the menus the text is '$(theirs)'"
release_owner
log "two Edit menu openings with a stalled owner and typing took ${menu_ms} ms"
((menu_ms < 3000)) || fail "the menus waited on the stalled owner (${menu_ms} ms)"

# A paste from it waits about a second, pastes nothing, and typing goes on.
take_clipboard 'never handed over'
kill -STOP "$owner"
start=$(date +%s%N)
xdotool key --clearmodifiers --delay 40 ctrl+End ctrl+v
xdotool type --delay 30 "!"
xdotool key --clearmodifiers --delay 40 ctrl+a ctrl+c
# Until the program takes the clipboard a reader waits on the stalled owner too.
for ((i = 0; i < 100; i++)); do
    [[ $(timeout 0.3 wl-paste -n 2>/dev/null) == 'kept and pasted.!' ]] && break
    sleep 0.05
done
paste_ms=$(elapsed_ms "$start")
[[ $(theirs) == 'kept and pasted.!' ]] || fail "after the stalled paste the text is '$(theirs)'"
release_owner
log "a paste from a stalled owner, typing and copying took ${paste_ms} ms"
((paste_ms < 5000)) || fail "the paste waited ${paste_ms} ms"
((paste_ms >= 900)) || fail "the paste did not wait for the owner at all (${paste_ms} ms)"

if timeout 2 wl-paste --primary -n >/dev/null 2>"$work/primary"; grep -q 'does not seem to support primary' "$work/primary"; then
    log "the compositor has no primary selection: not tried"
else
    keys ctrl+a
    [[ $(timeout 5 wl-paste --primary -n 2>/dev/null) == 'kept and pasted.!' ]] ||
        fail "the selected text is not the primary selection: '$(timeout 5 wl-paste --primary -n 2>/dev/null)'"
fi
import -window root "$shots/$test_name.png" 2>/dev/null
log "ok"
