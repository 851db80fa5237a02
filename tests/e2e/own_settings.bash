#!/usr/bin/env bash
# Runs one end-to-end test (its script and arguments) with settings of its
# own: a fresh, empty XDG_CONFIG_HOME and XDG_STATE_HOME, removed afterwards,
# so no test sees another's settings, recovery copies or the user's. Not a
# test itself.
dir=$(mktemp -d "${TMPDIR:-/tmp}/quillet-settings-XXXXXX") || exit 1
XDG_CONFIG_HOME=$dir XDG_STATE_HOME=$dir/state QUILLET_OWN_SETTINGS=1 bash "$@"
rc=$?
rm -rf -- "$dir"
exit "$rc"
