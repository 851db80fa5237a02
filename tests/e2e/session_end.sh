#!/usr/bin/env bash
# The end of a desktop session, with a small XSMP session manager of the
# test's own (tools/xsmp_manager.c) the way a desktop logs out: No at the
# log-out prompt ends the program when Die comes, with no second question;
# Cancel refuses the log-out and keeps the program and its text; a
# checkpoint asks nothing; a manager that lets nobody be asked gets no box;
# log-out with the Save As chooser up ends it and saves through a new one,
# with no error box; the program is
# one session client, whatever dialog it shows; a restored session reopens
# the file that was open, never a file named after the session. SIGTERM and
# SIGHUP end the program with 0 and no prompt, its settings kept. X11 only:
# Qt has no session manager on Wayland.
# Usage: session_end.sh QUILLET (DISPLAY set by the test run; the session
# manager's program in QUILLET_XSMP_MANAGER)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
manager=${QUILLET_XSMP_MANAGER:?the session manager program}
work=$(mktemp -d)
lib_track_dir "$work"

start_desktop
mkfifo "$work/commands"
"$manager" <"$work/commands" >"$work/manager.log" 2>&1 &
lib_track_pid $!
exec 3>"$work/commands"
for ((i = 0; i < 50; i++)); do
    grep -q '^listening ' "$work/manager.log" && break
    sleep 0.1
done
SESSION_MANAGER=$(sed -n 's/^listening SESSION_MANAGER=//p' "$work/manager.log")
[[ -n $SESSION_MANAGER ]] || fail "the session manager did not start: $(cat "$work/manager.log")"
export SESSION_MANAGER

# The manager's lines since the last mark.
mark=0
sm_mark() { mark=$(wc -l <"$work/manager.log"); }
sm_since() { tail -n +$((mark + 1)) "$work/manager.log"; }
# sm_wait PATTERN [SECONDS]: a line since the mark matches.
sm_wait() {
    local i
    for ((i = 0; i < ${2:-5} * 10; i++)); do
        sm_since | grep -q -- "$1" && return 0
        sleep 0.1
    done
    return 1
}
sm() { sm_mark; echo "$*" >&3; sm_wait "^did ${1}" || fail "the manager did not take '$*'"; }
prompt_up() { [[ -n $(find_named '^Quillet$') ]]; }

# start ARGS...: the program under the session manager, registered, its
# main window up and active; sets pid, id and client (its session id).
start() {
    sm_mark
    start_program "$@"
    main_window_up || fail "no main window ($*)"
    sm_wait '^register ' || fail "the program did not register with the session manager"
    client=$(sm_since | sed -n 's/^register \([^ ]*\) .*/\1/p' | head -n 1)
}
ended_with() {
    wait_for_exit "$pid" 5 || fail "$1: still running"
    wait "$pid"
    local rc=$?
    [[ $rc == "$2" ]] || fail "$1: exit code $rc, expected $2 ($(tail -n 3 "$work/err"))"
}

# Log-out, No at the prompt: the session ends at Die, with no second box.
start
xdotool type --delay 20 "typed, never saved"
sm save shutdown any
sm_wait '^interact-request' || fail "a log-out with changed text did not ask for interaction"
wait_prompt || fail "no prompt at log-out"
import -window root "$shots/session_prompt.png"
keys n
sm_wait '^save-done success=1' || fail "No did not let the log-out go on: $(sm_since)"
sm die
for ((i = 0; i < 20; i++)); do
    prompt_up && fail "Die brought a second prompt"
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
ended_with "log-out after No" 0
log "log-out: one prompt, No, Die ended the program with 0"

# Log-out, Cancel: the shutdown is cancelled, the program and the text stay.
start
xdotool type --delay 20 "keep me"
sm save shutdown any
wait_prompt || fail "no prompt at the second log-out"
keys Escape
sm_wait '^interact-done cancel=1' || fail "Cancel did not cancel the log-out: $(sm_since)"
sm_wait '^save-done success=0' || fail "the save was not reported failed"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "Cancel ended the program"
prompt_up && fail "a prompt stayed or came back after Cancel"
activate "$id"
[[ $(copy_all) == "keep me" ]] || fail "after Cancel the text is '$(clipboard)'"
log "log-out: Cancel kept the program and its text"

# A checkpoint asks nothing and keeps everything.
sm save checkpoint any
sm_wait '^save-done success=1' || fail "the checkpoint was not answered"
sleep 0.5
prompt_up && fail "a checkpoint showed a prompt"
sm_since | grep -q '^interact-request' && fail "a checkpoint asked for interaction"
kill -0 "$pid" 2>/dev/null || fail "a checkpoint ended the program"
log "checkpoint: no prompt"

# A manager that lets nobody be asked: no box, the save done at once.
sm save shutdown none
sm_wait '^save-done success=1' 3 || fail "with no interaction allowed the save was not done at once: $(sm_since)"
prompt_up && fail "a prompt with no interaction allowed"
sm die
ended_with "log-out with no interaction" 0
recovery=${XDG_STATE_HOME:?}/quillet/recovery
compgen -G "$recovery/*.copy" >/dev/null || fail "with no interaction allowed no recovery copy was kept"
rm -rf -- "$recovery"  # the next starts would offer it
log "log-out with no interaction: no prompt, a recovery copy kept, ended with 0"

# Log-out while the Save As chooser is up, the text changed: the chooser ends
# as a cancel, the prompt's Yes opens Save As again and saves, no error box.
start
xdotool type --delay 20 "saved at log-out"
keys ctrl+shift+s
wait_named '^Save File As' || fail "the Save As chooser did not appear"
sm save shutdown any
wait_prompt || fail "no prompt at log-out with the chooser up"
gone_named '^Save File As' || fail "the chooser stayed up under the prompt"
keys y
wait_named '^Save File As' || fail "Yes at the log-out prompt did not open Save As"
sleep 0.5
keys ctrl+a
xdotool type --delay 10 "$work/at logout.txt"
accept_chooser '^Save File As' || fail "the chooser did not take the name"
sm_wait '^save-done success=1' || fail "the log-out with the chooser up was not answered: $(sm_since)"
prompt_up && fail "a box is up after the save: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null)"
sm die
for ((i = 0; i < 20; i++)); do
    prompt_up && fail "a box came up at Die"
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
ended_with "log-out with the chooser up" 0
[[ $(cat "$work/at logout.txt" 2>/dev/null) == "saved at log-out" ]] ||
    fail "the log-out's save wrote '$(cat "$work/at logout.txt" 2>&1)'"
registered=$(grep -c '^register ' "$work/manager.log")
[[ $registered == 3 ]] || fail "$registered session clients registered for 3 programs started: $(grep '^register ' "$work/manager.log")"
log "log-out with Save As up: the chooser ended, Yes saved through a new one, no error box; one session client a program"

# A restored session: the restart command reopens the file, never one named
# after the session, and the client comes back with its id.
printf 'kept on disk\n' >"$work/my notes.txt"
start "$work/my notes.txt"
[[ $(caption "$id") == "my notes.txt - Quillet" ]] || fail "the file did not open: '$(caption "$id")'"
sm save shutdown any
sm_wait '^property RestartCommand' || fail "no restart command"
restart=$(sm_since | sed -n 's/^property RestartCommand //p' | tail -n 1)
sm_wait '^save-done success=1' || fail "the unchanged file's log-out was not answered"
sm die
ended_with "log-out with the file open" 0
IFS=$'\t' read -r -a command <<<"$restart"
[[ ${command[1]:-} == -session && ${command[2]:-} == "${client}_"* ]] ||
    fail "the restart command does not name the session: $restart"
[[ ${command[3]:-} == "$work/my notes.txt" ]] || fail "the restart command does not reopen the file: $restart"
sm_mark
(cd "$work" && exec "${command[@]}" >"$work/out" 2>"$work/err") &
pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "the restored session showed no window"
sm_wait "^register $client previous=$client" || fail "the restored client did not come back as $client: $(sm_since)"
[[ $(caption "$id") == "my notes.txt - Quillet" ]] || fail "the restored session shows '$(caption "$id")'"
kill -TERM "$pid"
ended_with "SIGTERM" 0
compgen -G "$work/-session*" >/dev/null && fail "a file named after the session was made"
log "restored session: reopened my notes.txt as client $client"

# SIGTERM and SIGHUP end the program with 0, nobody asked, the settings kept.
unset SESSION_MANAGER
for signal in TERM HUP; do
    fresh_settings
    start_program
    main_window_up || fail "no main window for SIG$signal"
    xdotool type --delay 20 "unsaved"
    kill "-$signal" "$pid"
    for ((i = 0; i < 20; i++)); do
        prompt_up && fail "SIG$signal showed a prompt"
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    ended_with "SIG$signal" 0
    [[ -f $settings_file ]] || fail "SIG$signal ended the program before its settings were kept"
done
log "SIGTERM and SIGHUP: no prompt, exit code 0, settings kept"
log "ok"
