#!/usr/bin/env bash
# Builds the host's tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# a separate build directory and runs the unit and integration tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-asan}
cmake -S . -B "$build_dir" -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build_dir" -j"$(nproc)" > /dev/null
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks of the toolkit's own process-lifetime allocations are not ours to report.
export LSAN_OPTIONS="suppressions=$PWD/host/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
ctest --test-dir "$build_dir" -L unit --output-on-failure
scripts/desktop-session.sh ctest --test-dir "$build_dir" -L integration --output-on-failure
