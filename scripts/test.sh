#!/usr/bin/env bash
# Runs every test layer; exits non-zero if any layer fails.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
failed=()

layer() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: ok"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}

layer "host unit tests" ctest --test-dir "$build_dir" -L unit --output-on-failure
layer "host integration tests" scripts/desktop-session.sh ctest --test-dir "$build_dir" -L integration --output-on-failure
layer "screen-reader walk of the real window" scripts/desktop-session.sh ctest --test-dir "$build_dir" -L screen_reader --output-on-failure
layer "host integration tests on Wayland" env VELMORA_DISPLAY=wayland \
  scripts/desktop-session.sh ctest --test-dir "$build_dir" -L wayland --output-on-failure
layer "host tests under AddressSanitizer and UBSan" scripts/sanitize.sh
layer "fuzz corpus replay" scripts/fuzz.sh --regress
layer "desktop package" packaging/test-package.sh "$build_dir"
layer "page lint" npx eslint web
layer "page unit and component tests" npx vitest run
layer "end-to-end tests in Chromium" env E2E_ENGINE=chromium node --test --test-concurrency=1 e2e/
# WebKitGTK's MiniBrowser needs a display, and a session bus of its own.
layer "end-to-end tests in WebKitGTK" env E2E_ENGINE=webkit scripts/desktop-session.sh node --test --test-concurrency=1 e2e/

if ((${#failed[@]})); then
  echo "Failed layers: ${failed[*]}"
  exit 1
fi
echo "All test layers passed."
