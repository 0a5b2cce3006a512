#!/usr/bin/env bash
# Builds the host's tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# a separate build directory and runs the unit and integration tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-asan}
cmake -S . -B "$build_dir" -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build_dir" -j"$(nproc)" > /dev/null
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks of the system libraries' process-lifetime caches are not ours to report. The suppressions
# name functions, so allocations are traced through the libraries' unwind tables, not frame
# pointers (which the system libraries lack, leaving stacks two frames deep).
export LSAN_OPTIONS="suppressions=$PWD/host/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0:malloc_context_size=40
ctest --test-dir "$build_dir" -L unit --output-on-failure
scripts/desktop-session.sh ctest --test-dir "$build_dir" -L integration --output-on-failure
