#!/usr/bin/env bash
# Open and Save As where things go wrong, through the real chooser on a real X
# server: a folder of files that never answer a read (/proc) must not hang the
# chooser, a name without an extension opens as typed, an unreadable file
# says so, and a Save As refused by a read-only folder leaves the caption
# naming the refused file. The last two run as an unprivileged user when
# this runs as root, since root may read and write anything.
# Usage: open_save_errors.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
chmod 755 "$work"

# The visible main window of process $1, within 10 s.
main_window_of() {
    local i id
    for ((i = 0; i < 100; i++)); do
        id=$(xdotool search --onlyvisible --pid "$1" --name ' - Quillet$' 2>/dev/null | head -n 1)
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Up to $2 tenths of a second for the window named $1 to go.
gone_within() {
    local i
    for ((i = 0; i < $2; i++)); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# Types a path into the open chooser's name box and accepts it.
type_path() {
    wait_named "$1" || fail "the '$1' chooser did not appear"
    sleep 0.5
    keys ctrl+a
    xdotool type --delay 10 "$2"
    keys Return
}

# Starts the program with its own settings, as the user in $1 (empty: as we are).
start_quillet() {
    local config=$work/config-${1:-self}
    mkdir -p "$config"
    if [[ -n $1 ]]; then
        chown "$1:$1" "$config"
        env -u XDG_RUNTIME_DIR HOME="$config" XDG_CONFIG_HOME="$config" setpriv --reuid="$1" --regid="$1" --clear-groups \
            "$quillet" &
    else
        XDG_CONFIG_HOME="$config" "$quillet" &
    fi
    pid=$!
    lib_track_pid "$pid"
    id=$(main_window_of "$pid") || fail "no window"
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    sleep 0.4
}

start_openbox "$DISPLAY"
start_quillet ""

# /proc: shown at once, still answering; Escape closes it and the editor takes keys.
keys alt+f o
type_path 'OpenFile' /proc/
sleep 1
import -window root "$shots/proc_folder.png"
# The first Escape may only close the name box's completion list.
keys Escape
gone_within 'OpenFile' 10 || { keys Escape; gone_within 'OpenFile' 10; } ||
    fail "the chooser did not answer Escape within a second after showing /proc"
xdotool type --delay 30 "still here"
[[ $(copy_all) == "still here" ]] || fail "the editor did not take keys after the chooser: '$(clipboard)'"
[[ $(caption "$id") == "Untitled - Quillet" ]] || fail "caption after /proc: '$(caption "$id")'"
# Back to an unchanged document: New, not saving the typed text.
keys alt+f n
wait_prompt || fail "no save prompt for the typed text"
keys n

# A name without an extension that exists opens as it is.
printf 'read me first' > "$work/README"
keys alt+f o
type_path 'OpenFile' "$work/README"
gone_named 'OpenFile' || fail "the chooser refused README"
[[ $(caption "$id") == "README - Quillet" ]] || fail "caption after opening README: '$(caption "$id")'"
[[ $(copy_all) == "read me first" ]] || fail "README holds '$(clipboard)'"
wmctrl -i -c "$id"
wait_for_exit "$pid" 3 || fail "did not close"

# As someone who may not read the file or write in the folder.
user=""
if ((EUID == 0)); then
    user=65534
fi
printf 'secret' > "$work/secret.txt"
mkdir "$work/readonly"
if [[ -n $user ]]; then
    chmod 600 "$work/secret.txt"
    chmod 755 "$work/readonly"
else
    chmod 000 "$work/secret.txt"
    chmod 555 "$work/readonly"
fi
start_quillet "$user"

keys alt+f o
type_path 'OpenFile' "$work/secret.txt"
wait_prompt || fail "no message for a file that cannot be read"
import -window root "$shots/cannot_read.png"
keys Return
gone_named '^Quillet$' || fail "the message stayed"
[[ $(caption "$id") == "Untitled - Quillet" ]] || fail "caption after the unreadable file: '$(caption "$id")'"

xdotool type --delay 30 "kept"
keys alt+f a
type_path 'Save File As' "$work/readonly/new.txt"
wait_prompt || fail "no message for a folder that takes no file"
import -window root "$shots/save_as_refused.png"
keys Return
gone_named '^Quillet$' || fail "the message stayed"
[[ $(caption "$id") == "new.txt - Quillet" ]] || fail "caption after the refused Save As: '$(caption "$id")'"
[[ ! -e $work/readonly/new.txt ]] || fail "a file appeared in the read-only folder"
import -window root "$shots/after_refused_save_as.png"
log "/proc answered, README opened as typed, the unreadable file and the refused Save As said so${user:+ (as uid $user)}"
# Changed text: the close asks first; No lets it go.
wmctrl -i -c "$id"
wait_prompt && keys n
wait_for_exit "$pid" 3 || fail "did not close"
