# shellcheck shell=bash
# What the start-up and key benchmarks share: the display they run on
# (PLATFORM=x11, the default, or wayland), the peer editor timed beside ours,
# and the Wayland compositor and tools. Source after scripts/lib.sh.
# Globals set here are for the callers.
# shellcheck disable=SC2034

PLATFORM=${PLATFORM:-x11}
[[ $PLATFORM == x11 || $PLATFORM == wayland ]] || die "PLATFORM must be x11 or wayland"
# The output's scale on Wayland; weston takes whole numbers only.
SCALE=${SCALE:-1}
[[ $SCALE =~ ^[12]$ ]] || die "SCALE must be 1 or 2"
[[ $SCALE == 1 || $PLATFORM == wayland ]] || die "SCALE is for PLATFORM=wayland"
# The peer: a small GTK 3 editor from Debian, installed here when missing
# (it is no part of the project). PEER=none times ours alone.
PEER=${PEER:-l3afpad}
[[ $PEER == l3afpad || $PEER == none ]] || die "PEER must be l3afpad or none"

# bench_install PACKAGE...: as root, installs what is missing.
bench_install() {
    local missing=() p
    for p in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null) == ii* ]] || missing+=("$p")
    done
    ((${#missing[@]} == 0)) && return 0
    ((EUID == 0)) || die "not installed, and not root to install: ${missing[*]} (or run with PEER=none)"
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends \
        "${missing[@]}" </dev/null >&2 || die "cannot install ${missing[*]}"
}

# Sets `names`, `commands` and `envs` (one entry a program: its name in the
# table, its executable, the env(1) arguments that put it on the display).
# Call after lib_pick_program and the display's start.
bench_programs() {
    names=(Quillet) commands=("$program")
    # Neither reaches a session bus of the user's.
    local common=(-u DBUS_SESSION_BUS_ADDRESS)
    if [[ $PLATFORM == x11 ]]; then
        envs=("${common[*]} -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=$XVFB_DISPLAY")
    else
        envs=("${common[*]} -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$WESTON_SOCKET")
    fi
    if [[ $PEER == l3afpad ]]; then
        bench_install l3afpad
        names+=(l3afpad) commands+=("$(command -v l3afpad)")
        # NO_AT_BRIDGE: no accessibility bus to look for; Qt looks for none either.
        if [[ $PLATFORM == x11 ]]; then
            envs+=("${common[*]} -u WAYLAND_DISPLAY GDK_BACKEND=x11 NO_AT_BRIDGE=1 DISPLAY=$XVFB_DISPLAY")
        else
            envs+=("${common[*]} -u DISPLAY GDK_BACKEND=wayland NO_AT_BRIDGE=1 WAYLAND_DISPLAY=$WESTON_SOCKET")
        fi
    fi
}

# bench_title NAME FILE: the pattern of the program's window title with FILE open.
bench_title() {
    local base
    base=$(basename "$2" | sed 's/[.[\*^$]/\\&/g')
    case $1 in
    Quillet) echo "^$base - Quillet\$" ;;
    l3afpad) echo "^$base\$" ;;
    esac
}

# build_wayland_tools DIR: wlfirstmap and wlprobe, with the xdg-shell glue.
build_wayland_tools() {
    local dir=$1 xml=/usr/share/wayland-protocols/stable/xdg-shell/xdg-shell.xml
    local tools=$QUILLET_ROOT/bench/tools
    if [[ ! -x $dir/wlfirstmap || $tools/wlfirstmap.c -nt $dir/wlfirstmap ]]; then
        cc -O2 -Wall -Wextra -o "$dir/wlfirstmap" "$tools/wlfirstmap.c" || die "cannot build wlfirstmap"
    fi
    if [[ ! -x $dir/wlprobe || $tools/wlprobe.c -nt $dir/wlprobe ]]; then
        [[ -f $xml ]] || die "no $xml (run scripts/setup.sh)"
        if ! { wayland-scanner client-header "$xml" "$dir/xdg-shell-client-protocol.h" &&
            wayland-scanner private-code "$xml" "$dir/xdg-shell-protocol.c" &&
            cc -O2 -Wall -Wextra -I"$dir" -o "$dir/wlprobe" "$tools/wlprobe.c" "$dir/xdg-shell-protocol.c" \
                -lwayland-client; }; then
            die "cannot build wlprobe"
        fi
    fi
}

# bench_start_weston BACKEND [OPTION...]: weston with the pixman renderer on its own
# socket and runtime folder, no panel, no animations, a flat background and
# no idle blanking, repaint-window $REPAINT_WINDOW (default 7, weston's own);
# --debug lets weston-screenshooter in. (scripts/lib.sh's start_weston is
# the tests' own: the X11 backend only, with Xwayland.) Sets WESTON_PID,
# WESTON_SOCKET, WESTON_LOG and exports XDG_RUNTIME_DIR.
bench_start_weston() {
    local backend=$1 i
    shift
    command -v weston >/dev/null || die "weston is not installed (run scripts/setup.sh)"
    XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quillet-wl-XXXXXX") || die "cannot make a runtime folder"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    lib_track_dir "$XDG_RUNTIME_DIR"
    WESTON_SOCKET=wayland-bench
    WESTON_LOG=${WESTON_LOG:-$XDG_RUNTIME_DIR/weston.log}
    cat >"$XDG_RUNTIME_DIR/weston.ini" <<EOF
[core]
idle-time=0
repaint-window=${REPAINT_WINDOW:-7}
[shell]
panel-position=none
background-color=0xff204060
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
EOF
    weston --backend="$backend" --use-pixman --socket="$WESTON_SOCKET" --config="$XDG_RUNTIME_DIR/weston.ini" \
        --debug "$@" >>"$WESTON_LOG" 2>&1 &
    WESTON_PID=$!
    lib_track_pid "$WESTON_PID"
    for ((i = 0; i < 100; i++)); do
        kill -0 "$WESTON_PID" 2>/dev/null || die "weston exited at start (log: $WESTON_LOG)"
        if [[ -S $XDG_RUNTIME_DIR/$WESTON_SOCKET ]] && grep -q 'launching.*weston-desktop-shell' "$WESTON_LOG"; then
            sleep 0.3  # the shell client draws the background
            return 0
        fi
        sleep 0.05
    done
    die "weston did not start within 5 s (log: $WESTON_LOG)"
}

# differs WINDOW PNG: true when the X window $1 on $DISPLAY no longer shows
# the picture $2 (a cursor drawn in it does not matter then).
differs() {
    local n
    n=$(import -window "$1" png:- 2>/dev/null | compare -metric AE "$2" - null: 2>&1) || true
    [[ $n =~ ^[0-9.e+]+$ && $n != 0 ]]
}
