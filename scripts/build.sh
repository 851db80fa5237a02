#!/usr/bin/env bash
# Usage: scripts/build.sh [release|test|asan]
#   release  build/release  Release, benchmarks, no tests
#   test     build/test     RelWithDebInfo, tests and benchmarks
#   asan     build/asan     Debug with ASan+UBSan, tests only
# Re-running only rebuilds what changed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=${1:-release}
case $mode in
release)
    dir=build/release
    opts=(-DCMAKE_BUILD_TYPE=Release -DQUILLET_TESTS=OFF -DQUILLET_BENCH=ON -DQUILLET_SANITIZE=OFF)
    ;;
test)
    dir=build/test
    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_TESTS=ON -DQUILLET_BENCH=ON -DQUILLET_SANITIZE=OFF)
    ;;
asan)
    dir=build/asan
    opts=(-DCMAKE_BUILD_TYPE=Debug -DQUILLET_TESTS=ON -DQUILLET_BENCH=OFF -DQUILLET_SANITIZE=ON)
    ;;
*)
    echo "usage: scripts/build.sh [release|test|asan]" >&2
    exit 2
    ;;
esac

cmake -S . -B "$dir" "${opts[@]}"
cmake --build "$dir" -j"$(nproc)"
