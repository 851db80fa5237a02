#!/usr/bin/env bash
# The input storm: a few minutes of random keys, clicks, drags, menus, the
# context menu and resizes down to 1x1 and back, driven into the sanitizer
# build of the real program on a private Xvfb with openbox. Then the program
# must still type (read back through the clipboard) and the sanitizers must
# have reported nothing. Takes minutes, so the test run leaves it out.
# Usage: scripts/storm.sh [SECONDS] [SEED]   (defaults: 180, the time)
#
# scripts/storm.sh kills [SECONDS] [SEED]: typing, random pauses and
# SIGKILLs, each kill followed by a start that must offer a copy (Yes, the
# default, restores it) whose bytes equal the text at some moment no more
# than two seconds before the kill. PROGRAM=path uses that build instead of
# the sanitizer one.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/lib.sh
lib_install_cleanup

mode=storm
if [[ ${1:-} == kills ]]; then
    mode=kills
    shift
fi
seconds=${1:-180}
seed=${2:-$(date +%s)}
RANDOM=$seed
bash scripts/setup.sh || die "setup failed"
if [[ -z ${PROGRAM:-} ]]; then
    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DQUILLET_TESTS=ON -DQUILLET_BENCH=OFF -DQUILLET_SANITIZE=ON >/dev/null ||
        die "cmake failed"
    cmake --build build/asan -j"${JOBS:-4}" --target quillet >/dev/null || die "the sanitizer build failed"
fi

work=$(mktemp -d)
trap 'lib_cleanup; rm -rf "$work"' EXIT
start_xvfb
export DISPLAY=$XVFB_DISPLAY
start_openbox "$DISPLAY"
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:log_path=$work/asan
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:log_path=$work/ubsan
program=${PROGRAM:-$PWD/build/asan/quillet}
[[ $program == /* ]] || program=$PWD/$program
# In a folder of its own: whatever the keys save lands there.
launch() {
    (cd "$work" && exec "$program") & pid=$!
    lib_track_pid "$pid"
    id=$(wait_for_window ' - Quillet$' 20) || die "no window"
}
reports() { cat "$work"/asan* "$work"/ubsan* 2>/dev/null; }
if [[ $mode == kills ]]; then
    source scripts/storm_kills.bash
    exit
fi
launch
log "storm of ${seconds} s, seed $seed, window $id"

alive() { kill -0 "$pid" 2>/dev/null && [[ $(ps -o stat= -p "$pid" 2>/dev/null) != Z* ]]; }
# The keys may reach File > Exit and answer its prompt: a clean end (status
# 0, no report) is something a person does, and the storm starts it again.
restart_after_exit() {
    wait_for_exit "$pid" 20 || die "the main window went but the program did not end (seed $seed)"
    wait "$pid"
    local status=$?
    [[ -z $(reports) ]] || die "sanitizer reports after $actions actions (seed $seed):
$(reports)"
    ((status == 0)) || die "the program ended with status $status after $actions actions (seed $seed)"
    log "the program ended cleanly after $actions actions (the keys chose Exit); starting it again"
    ((restarts++))
    launch
}
nonneg() { echo $(($1 < 0 ? 0 : $1)); }
pick() { local a=("$@"); echo "${a[RANDOM % ${#a[@]}]}"; }
geometry() { xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }

# Keys a person might press in a text area; menus by keyboard that only
# toggle or edit (Edit's items, View's switches), never a dialog of files.
keys=(a b c x y z space Return Tab BackSpace Delete Left Right Up Down Home End Prior Next
    shift+Left shift+Right shift+Up shift+Down shift+Home shift+End shift+Next ctrl+Left ctrl+Right
    ctrl+BackSpace ctrl+Delete ctrl+Home ctrl+End ctrl+a ctrl+c ctrl+x ctrl+v ctrl+z ctrl+y
    shift+Delete shift+Insert ctrl+Insert Escape Menu shift+F10 F10 alt)
menus=("alt+e u" "alt+e t" "alt+e c" "alt+e p" "alt+v Up Return" "alt+v Down Return" "alt+v Return"
    "alt+e Escape" "alt+h Escape" "alt+s Escape" "alt+f Escape")

# Any other window of the program that came up (a prompt, the Find dialog, a
# file chooser the menu keys reached) is dismissed with Escape.
dismiss_others() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [[ $w == "$id" ]] && continue
        xdotool windowactivate "$w" key Escape 2>/dev/null
    done
}

actions=0
restarts=0
end=$((SECONDS + seconds))
while ((SECONDS < end)); do
    read -r wx wy ww wh < <(geometry)
    if [[ -z ${wh:-} ]] || ! alive; then
        restart_after_exit
        continue
    fi
    # Inside the text area: below the menu, toolbar and above the status bar.
    rx() { echo $((wx + 5 + RANDOM % (ww > 10 ? ww - 10 : 1))); }
    ry() { echo $((wy + 60 + RANDOM % (wh > 90 ? wh - 90 : 1))); }
    xdotool windowactivate "$id" 2>/dev/null
    case $((RANDOM % 20)) in
    0 | 1 | 2 | 3 | 4 | 5 | 6 | 7) xdotool key --delay 5 "$(pick "${keys[@]}")" "$(pick "${keys[@]}")" "$(pick "${keys[@]}")" ;;
    8 | 9) xdotool type --delay 5 "storm $RANDOM " ;;
    10 | 11) xdotool mousemove "$(rx)" "$(ry)" click "$(pick 1 1 1 2 3)" ;;
    12) xdotool mousemove "$(rx)" "$(ry)" click --repeat 2 --delay 60 1 ;;
    13 | 14) xdotool mousemove "$(rx)" "$(ry)" mousedown 1 mousemove "$(rx)" "$(ry)" \
        mousemove $(nonneg $((wx + RANDOM % (ww + 80) - 40))) $(nonneg $((wy + RANDOM % (wh + 80) - 40))) mouseup 1 ;;
    15 | 16) read -ra seq <<<"$(pick "${menus[@]}")"; xdotool key --delay 30 "${seq[@]}" ;;
    17) xdotool windowsize "$id" 1 1; sleep 0.1; xdotool key --delay 5 a Return BackSpace Delete; xdotool windowsize "$id" $((200 + RANDOM % 700)) $((150 + RANDOM % 500)) ;;
    18) xdotool windowsize "$id" $((40 + RANDOM % 300)) $((40 + RANDOM % 200)) ;;
    19) xdotool key --delay 5 Escape Escape; dismiss_others ;;
    esac 2>/dev/null
    ((actions++))
    ((actions % 25 == 0)) && dismiss_others
done
alive || restart_after_exit
log "$actions actions done ($restarts clean exits on the way); checking that it still types"

# Still typing: a fresh text, read back through the clipboard.
xdotool key --delay 50 Escape Escape
dismiss_others
xdotool windowsize "$id" 800 600
xdotool windowactivate --sync "$id" 2>/dev/null
sleep 0.5
xdotool key --delay 40 ctrl+a Delete
xdotool type --delay 40 "still typing"
xdotool key --delay 40 ctrl+a ctrl+c
sleep 0.5
text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
[[ $text == "still typing" ]] || die "after the storm the text reads back as '$text' (seed $seed)"

# End it as a person would; the sanitizers write their reports at exit.
wmctrl -i -c "$id"
for ((i = 0; i < 50; i++)); do
    prompt=$(xdotool search --onlyvisible --name '^Quillet$' 2>/dev/null | head -n 1)
    [[ -n $prompt ]] && break
    sleep 0.1
done
[[ -n $prompt ]] || die "closing the changed text did not ask"
xdotool windowactivate --sync "$prompt" key n 2>/dev/null
wait_for_exit "$pid" 20 || die "did not end after the storm"
wait "$pid"
status=$?
[[ -z $(reports) ]] || die "sanitizer reports (seed $seed):
$(reports)"
((status == 0)) || die "exit status $status (seed $seed)"
log "no sanitizer report, exit status 0, still typing after $actions random actions in $seconds s, $restarts clean exits (seed $seed)"
