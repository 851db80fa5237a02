#!/usr/bin/env bash
# Builds and runs every test: unit tests, end-to-end tests on a private
# Xvfb and again on Wayland (weston on a private Xvfb), the unit tests again
# under ASan+UBSan, and the include check.
# Every stage runs even when an earlier one failed, unless it needs that
# stage's output; the exit status is non-zero if any stage failed.
set -uo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$QUILLET_ROOT" || exit 1
lib_install_cleanup

jobs=$(nproc)
# A hung test must not eat the whole CI budget.
ctest_common=(--output-on-failure --timeout 300)

names=()
results=()
failed=0

# stage NAME COMMAND...: runs COMMAND, records how it went.
stage() {
    local name=$1 start rc
    shift
    printf '\n===== %s =====\n' "$name"
    start=$SECONDS
    "$@"
    rc=$?
    names+=("$name")
    if ((rc == 0)); then
        results+=("ok ($((SECONDS - start)) s)")
    else
        results+=("FAILED, status $rc ($((SECONDS - start)) s)")
        failed=1
    fi
    return "$rc"
}

skip() {
    names+=("$1")
    results+=("skipped: $2")
    printf '\n===== %s =====\nskipped: %s\n' "$1" "$2"
}

unit_tests() {
    QT_QPA_PLATFORM=offscreen ctest --test-dir build/test -L unit -j"$jobs" \
        --no-tests=error "${ctest_common[@]}"
}

# A subshell, so a failing Xvfb start ends this stage, not the run, and
# its own exit trap stops the server.
e2e_tests() (
    lib_install_cleanup
    start_xvfb
    # Windows on one screen disturb each other: one test at a time.
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$XVFB_DISPLAY" \
        ctest --test-dir build/test -L e2e "${ctest_common[@]}"
)

# The Wayland variants: each test starts a weston of its own on this X
# server and gives its keys and clicks there.
wayland_e2e_tests() (
    lib_install_cleanup
    XVFB_SCREEN=$WAYLAND_XVFB_SCREEN start_xvfb
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$XVFB_DISPLAY" \
        ctest --test-dir build/test -L wayland "${ctest_common[@]}"
)

has_e2e_tests() {
    ! ctest --test-dir build/test -N -L e2e | grep -q '^Total Tests: 0$'
}

asan_unit_tests() {
    local lsan=""
    # Leaks in system libraries that we cannot fix are listed there, if any.
    [[ -f scripts/lsan.supp ]] && lsan="suppressions=$QUILLET_ROOT/scripts/lsan.supp:"
    QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
        LSAN_OPTIONS="${lsan}print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build/asan -L unit -j"$jobs" --no-tests=error "${ctest_common[@]}"
}

stage setup bash scripts/setup.sh

if stage "build test" bash scripts/build.sh test; then
    stage "unit tests" unit_tests
    if has_e2e_tests; then
        stage "e2e tests" e2e_tests
    else
        skip "e2e tests" "none registered (ctest -L e2e)"
    fi
    stage "wayland e2e tests" wayland_e2e_tests
else
    skip "unit tests" "build test failed"
    skip "e2e tests" "build test failed"
    skip "wayland e2e tests" "build test failed"
fi

if stage "build asan" bash scripts/build.sh asan; then
    stage "asan unit tests" asan_unit_tests
else
    skip "asan unit tests" "build asan failed"
fi

stage "include check" bash scripts/check-includes.sh

printf '\n===== summary =====\n'
for i in "${!names[@]}"; do
    printf '  %-18s %s\n' "${names[$i]}" "${results[$i]}"
done
if ((failed)); then
    echo "test.sh: FAILED"
    exit 1
fi
echo "test.sh: all stages ok"
