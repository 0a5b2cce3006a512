#!/usr/bin/env bash
# Prints the benchmark figures: the host's notification burst, the host against WebKitGTK's
# MiniBrowser and a Chromium app window on the same page build, the host started on the report form
# through the session bus as the launcher does it, a long shift of live events on the notification
# centre (SOAK_EVENTS, SOAK_EVENTS_PER_SECOND), then the page's own benchmarks.
# Never fails on time.
#   scripts/bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
runs=${2:-5}

# What only the benchmarks use: the Secret Service client that stores the host's session beforehand,
# the pointer driver that clicks through the screens, the X client headers of the observer and the
# notification server of the soak.
missing=()
for pkg in libsecret-tools xdotool libx11-dev dunst; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The serving benchmark and the outside observer of the windows.
cmake --build "$build_dir" --target velmora_serve_bench -j"$(nproc)" >/dev/null
mkdir -p "$build_dir/bench"
cc -O2 -Wall -Wextra -o "$build_dir/bench/paint-probe" bench/paint-probe.c -lX11

# The host's notification queue under a burst, against a server that never answers.
echo "=== notification burst"
scripts/desktop-session.sh "$build_dir/host/tests/velmora_integration_tests" --gtest_filter='NotifyBurst.*' \
  | grep -E '^(burst|  )' || echo "(the notification burst did not run)"

# The session bus starts this build for the launcher's action, as the installed service file does;
# the bus reads its service directories when it starts, so the session gets the tests' own bus
# configuration with this folder added.
services="$build_dir/bench/session-bus/services"
mkdir -p "$services"
printf '[D-BUS Service]\nName=com.velmora.desktop\nExec=%s\n' "$build_dir/velmora-desktop" \
  >"$services/com.velmora.desktop.service"
printf '<busconfig>\n  <include>%s</include>\n  <servicedir>%s</servicedir>\n</busconfig>\n' \
  "$PWD/host/tests/integration/session-bus.conf" "$services" >"$build_dir/bench/session-bus/bus.conf"
VELMORA_BUS_CONFIG="$build_dir/bench/session-bus/bus.conf" \
  exec scripts/desktop-session.sh node bench/run.mjs "$build_dir" "$runs"
