# Shared by the end-to-end tests that drive the program: source it with the
# program's path as $1 (DISPLAY set by the test run). Not a test itself.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
lib_install_cleanup
# Settings of the test's own (own_settings.bash gives them under ctest);
# fresh_settings empties them again.
[[ -n ${QUILLET_OWN_SETTINGS:-} ]] || lib_private_settings
settings_file=$XDG_CONFIG_HOME/quillet/user.reg
fresh_settings() { rm -rf -- "${XDG_CONFIG_HOME:?}/quillet"; }
quillet=$1
: "${DISPLAY:?needs a display}"
shots=$(dirname "$quillet")/e2e
mkdir -p "$shots"
test_name=$(basename "$0" .sh)

fail() { log "FAIL: $*"; import -window root "$shots/$test_name-failure.png" 2>/dev/null; exit 1; }
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
keys() { xdotool key --clearmodifiers --delay 40 "$@"; sleep 0.3; }
copy_all() { keys ctrl+a ctrl+c; clipboard; }
caption() { xdotool getwindowname "$1" 2>/dev/null; }
# Up to 5 s for a visible window whose caption matches to appear, or to go.
wait_named() {
    local i
    for ((i = 0; i < 50; i++)); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
gone_named() {
    local i
    for ((i = 0; i < 50; i++)); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# The message box is the visible window captioned exactly "Quillet".
wait_prompt() { wait_named '^Quillet$'; }
# Return in a file chooser once the name is typed. A busy machine may show
# the name completer's list just then, which takes the first Return for
# itself: press again while the chooser captioned $1 is still up.
accept_chooser() {
    local i
    for ((i = 0; i < 3; i++)); do
        keys Return
        gone_named "$1" && return 0
    done
    return 1
}
