#!/usr/bin/env bash
# Starts the sandbox API on 127.0.0.1:8787, then the app; stops the sandbox when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
node sandbox/server.mjs --port 8787 &
sandbox_pid=$!
trap 'kill "$sandbox_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if (echo > /dev/tcp/127.0.0.1/8787) 2>/dev/null; then break; fi
  sleep 0.1
done
"$build_dir/velmora-desktop"
