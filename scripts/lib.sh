# Shared helpers for the scripts; source it, don't run it.
# shellcheck shell=bash
# Globals set here (QUILLET_ROOT, XVFB_PID, XVFB_DISPLAY) are for the callers.
# shellcheck disable=SC2034

QUILLET_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

log() { printf '%s: %s\n' "${0##*/}" "$*" >&2; }
die() { log "error: $*"; exit 1; }

# Processes to stop when the script exits, newest first.
_lib_pids=()

lib_track_pid() { _lib_pids=("$1" "${_lib_pids[@]}"); }

# Folders to remove when the script exits, after the processes have stopped.
_lib_dirs=()

lib_track_dir() { _lib_dirs+=("$1"); }

# True while $1 is a live child of this shell. A pid that has been reaped
# may already belong to someone else's process, which must not be hit.
_lib_is_my_child() {
    local stat ppid
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    read -r _ ppid _ <<<"$stat"
    [[ $ppid == "$BASHPID" ]]
}

# TERM, then KILL after two seconds.
lib_stop_pid() {
    local pid=$1 i
    if _lib_is_my_child "$pid" && kill -TERM "$pid" 2>/dev/null; then
        for ((i = 0; i < 20; i++)); do
            _lib_is_my_child "$pid" || break
            sleep 0.1
        done
        if _lib_is_my_child "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
}

lib_cleanup() {
    local pid
    for pid in "${_lib_pids[@]}"; do
        lib_stop_pid "$pid"
    done
    _lib_pids=()
    ((${#_lib_dirs[@]})) && rm -rf -- "${_lib_dirs[@]}"
    _lib_dirs=()
}

# Points the program at settings of its own in a fresh, empty folder that goes
# when the script exits, so a run never reads or changes the user's settings.
lib_private_settings() {
    XDG_CONFIG_HOME=$(mktemp -d "${TMPDIR:-/tmp}/quillet-settings-XXXXXX") || die "cannot make a settings folder"
    export XDG_CONFIG_HOME
    lib_track_dir "$XDG_CONFIG_HOME"
}

# Every script that starts a server calls this once.
lib_install_cleanup() {
    trap lib_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# The program a measurement runs: $PROGRAM when given, else the release
# build, built first. Sets `program`.
lib_pick_program() {
    if [[ -n ${PROGRAM:-} ]]; then
        program=$(realpath -- "$PROGRAM")
    else
        bash scripts/build.sh release
        program=$QUILLET_ROOT/build/release/quillet
    fi
    [[ -x $program ]] || die "$program was not built"
}

# First display number from $1 (default 90) with neither a socket nor a
# lock file. Another process may still grab it first: start_xvfb retries.
free_display() {
    local n=${1:-90}
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do
        n=$((n + 1))
    done
    echo "$n"
}

# Starts Xvfb on a free display; sets XVFB_PID and XVFB_DISPLAY (":N")
# but does not export DISPLAY, so the caller decides who sees it.
start_xvfb() {
    local from=90 n pid i attempt
    local logfile="${XVFB_LOG:-/dev/null}"
    command -v Xvfb >/dev/null || die "Xvfb is not installed (run scripts/setup.sh)"
    for ((attempt = 0; attempt < 10; attempt++)); do
        n=$(free_display "$from")
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >>"$logfile" 2>&1 &
        pid=$!
        for ((i = 0; i < 100; i++)); do
            if ! kill -0 "$pid" 2>/dev/null; then
                break
            fi
            if [[ -S /tmp/.X11-unix/X$n ]] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
                lib_track_pid "$pid"
                XVFB_PID=$pid
                XVFB_DISPLAY=":$n"
                return 0
            fi
            sleep 0.05
        done
        # Lost a race for this display or hung: try the next one.
        lib_stop_pid "$pid"
        from=$((n + 1))
    done
    die "could not start Xvfb (tried 10 displays from :90)"
}

# Starts openbox on $1; returns once it manages the screen.
start_openbox() {
    local display=$1 pid i
    command -v openbox >/dev/null || die "openbox is not installed (run scripts/setup.sh)"
    DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
    pid=$!
    lib_track_pid "$pid"
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || die "openbox exited at start"
        DISPLAY=$display wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    die "openbox did not take the screen within 5 s"
}

# Polls up to $2 seconds for a visible window whose title matches $1 on
# $DISPLAY; prints its id.
wait_for_window() {
    local name=$1 timeout=${2:-10} deadline id
    deadline=$((SECONDS + timeout))
    while ((SECONDS < deadline)); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for process $1 to end.
wait_for_exit() {
    local pid=$1 timeout=${2:-5} i
    for ((i = 0; i < timeout * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}
