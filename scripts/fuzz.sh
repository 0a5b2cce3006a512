#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and either fuzzes each for a bounded
# time (default) or replays the saved corpus as regression cases (--regress).
#   scripts/fuzz.sh [--regress] [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=fuzz
if [ "${1:-}" = "--regress" ]; then mode=regress; shift; fi
seconds=${1:-${FUZZ_SECONDS:-60}}
build_dir=build-fuzz
targets=(serve invoke policy)

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DVELMORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build_dir" -j"$(nproc)" > /dev/null

status=0
for target in "${targets[@]}"; do
  corpus=host/core/fuzz/corpus/$target
  if [ "$mode" = regress ]; then
    echo "replaying $(ls "$corpus" | wc -l) saved inputs for $target"
    "$build_dir/host/core/fuzz/${target}_fuzzer" "$corpus"/* > "/tmp/velmora-fuzz-$target.log" 2>&1 \
      || { status=1; tail -20 "/tmp/velmora-fuzz-$target.log"; }
  else
    work=$(mktemp -d /tmp/velmora-fuzz-$target.XXXXXX)
    cp "$corpus"/* "$work"/
    echo "fuzzing $target for ${seconds}s (findings in $work)"
    "$build_dir/host/core/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -artifact_prefix="$work/" "$work" 2>&1 | grep -E '^#[0-9]+.*DONE|Done|ERROR|SUMMARY|crash-|timeout-' || true
    ls "$work"/crash-* "$work"/timeout-* "$work"/leak-* 2>/dev/null && status=1
  fi
done
exit $status
