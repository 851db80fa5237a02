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

# An X screen for start_weston: its output and a strip beside it.
WAYLAND_XVFB_SCREEN=1296x1024x24

# Points the program at settings of its own in a fresh, empty folder that goes
# when the script exits, so a run never reads or changes the user's settings.
lib_private_settings() {
    XDG_CONFIG_HOME=$(mktemp -d "${TMPDIR:-/tmp}/quillet-settings-XXXXXX") || die "cannot make a settings folder"
    export XDG_CONFIG_HOME
    export XDG_STATE_HOME=$XDG_CONFIG_HOME/state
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

# Starts Xvfb on a free display, its screen $XVFB_SCREEN (default
# 1280x1024x24), with the further options $XVFB_OPTIONS if any (words); sets
# XVFB_PID and XVFB_DISPLAY (":N") but does not export DISPLAY, so the caller
# decides who sees it.
start_xvfb() {
    local from=90 n pid i attempt
    local logfile="${XVFB_LOG:-/dev/null}"
    command -v Xvfb >/dev/null || die "Xvfb is not installed (run scripts/setup.sh)"
    for ((attempt = 0; attempt < 10; attempt++)); do
        n=$(free_display "$from")
        # shellcheck disable=SC2086  # options are words without spaces
        Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp ${XVFB_OPTIONS:-} >>"$logfile" 2>&1 &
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
# $DISPLAY, or on weston after start_weston; prints its id.
wait_for_window() {
    local name=$1 timeout=${2:-10} deadline id
    deadline=$((SECONDS + timeout))
    while ((SECONDS < deadline)); do
        if [[ ${QT_QPA_PLATFORM:-} == wayland ]]; then
            id=$(weston_windows "$name" | head -n 1)
        else
            id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1)
        fi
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

# Starts weston on the X display $1 with an output of 1280x1024 (or
# $WESTON_SIZE) at the screen's corner, so xdotool's keys and clicks there
# reach the Wayland clients as a seat's would. Weston follows the X pointer
# by its moves from where it last came in, so the screen must be wider than
# the output: the pointer is led out and back in once (WAYLAND_XVFB_SCREEN
# is a screen that fits). The pixman renderer, a plain background and no panel keep pictures
# easy to read; Xwayland starts on demand and weston keeps its clipboard in
# step with the Wayland one, so xclip there reads and sets it without taking
# the keyboard from anyone. Weston's debug protocol is on: weston_views asks
# it what is on the screen.
# Exports XDG_RUNTIME_DIR (a folder of its own), WAYLAND_DISPLAY and
# QT_QPA_PLATFORM=wayland; sets WESTON_PID and XWAYLAND_DISPLAY (":N").
start_weston() {
    local display=$1 size=${WESTON_SIZE:-1280x1024} dir w h sw pid i
    command -v weston >/dev/null || die "weston is not installed (run scripts/setup.sh)"
    w=${size%x*} h=${size#*x}
    sw=$(xdpyinfo -display "$display" | awk '/dimensions:/ { split($2, d, "x"); print d[1] }')
    ((sw >= w + 8)) || die "the X screen is $sw wide: weston's ${w}-wide output leaves the pointer no way in"
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quillet-weston-XXXXXX") || die "cannot make a runtime folder"
    chmod 700 "$dir"
    lib_track_dir "$dir"
    cat >"$dir/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff5a6e82
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
[input-method]
path=
INI
    DISPLAY=$display XDG_RUNTIME_DIR=$dir weston --backend=x11-backend.so --use-pixman --socket=wayland-quillet \
        --width="$w" --height="$h" --config="$dir/weston.ini" --idle-time=0 --debug --xwayland \
        --log="$dir/weston.log" >/dev/null 2>&1 &
    pid=$!
    lib_track_pid "$pid"
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || die "weston exited at start: $(tail -n 3 "$dir/weston.log")"
        XWAYLAND_DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/weston.log" 2>/dev/null)
        if [[ -S $dir/wayland-quillet && -n $XWAYLAND_DISPLAY ]] &&
            WAYLAND_DISPLAY=wayland-quillet XDG_RUNTIME_DIR=$dir weston-debug -l >/dev/null 2>&1; then
            WESTON_PID=$pid
            export XDG_RUNTIME_DIR=$dir WAYLAND_DISPLAY=wayland-quillet QT_QPA_PLATFORM=wayland
            DISPLAY=$display xdotool mousemove --sync $((w + 4)) 0 mousemove --sync $((w / 2)) $((h / 2))
            return 0
        fi
        sleep 0.05
    done
    die "weston did not answer within 5 s: $(tail -n 3 "$dir/weston.log")"
}

# What weston shows, from its scene graph: one line per window or pop-up,
# topmost first: "ID ROLE X Y W H CX CY CW CH TITLE", the surface and the
# part of it drawn opaque, which for a window is its client area inside the
# decoration the toolkit draws. ID is the client's process and its surface.
weston_views() {
    weston-debug scene-graph 2>/dev/null | awk '
        function flush() { if (id != "") print id, role, x, y, w, h, cx, cy, cw, ch, title; id = "" }
        /^\tView [0-9]+ \(role xdg_(toplevel|popup),/ {
            flush()
            role = $0; sub(/.*\(role xdg_/, "", role); sub(/,.*/, "", role)
            pid = $0; sub(/.* PID /, "", pid); sub(/,.*/, "", pid)
            sid = $0; sub(/.* surface ID /, "", sid); sub(/,.*/, "", sid)
            id = pid "/" sid
            title = ""
            if (index($0, "top-level window '\''")) {
                title = $0; sub(/^[^'\'']*'\''/, "", title); sub(/'\''( of [^ ]*)?, 0x[0-9a-f]+\):$/, "", title)
            }
            next
        }
        id != "" && /^\t\tposition:/ {
            gsub(/[(),>-]/, " "); x = $2; y = $3; w = $4 - $2; h = $5 - $3
            cx = x; cy = y; cw = w; ch = h
            next
        }
        id != "" && /^\t\t\[opaque:/ { gsub(/[(),>:-]/, " "); cx = $2; cy = $3; cw = $4 - $2; ch = $5 - $3; next }
        /^[^\t]/ || /^\tView/ { flush() }
        END { flush() }'
}

# The ids of the visible top-level windows whose title matches the extended
# regular expression $1.
weston_windows() {
    weston_views | awk -v re="$1" '$2 == "toplevel" { t = $0; for (i = 0; i < 10; i++) sub(/^[^ ]* /, "", t); if (t ~ re) print $1 }'
}
