#!/usr/bin/env bash
# Installs what building, running and testing VELMORA needs. Safe to run again:
# it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev bubblewrap xdg-dbus-proxy libsecret-1-dev libatspi2.0-dev libbrotli-dev libdbus-1-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth weston dbus dbus-x11 libglib2.0-bin gnome-keyring libsecret-tools at-spi2-core
  chromium webkit2gtk-driver fonts-dejavu-core
  brotli xdotool imagemagick
  desktop-file-utils appstream dpkg-dev file librsvg2-bin icnsutils icoutils lintian
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null 2>&1; then
  echo "Node.js 20 or later is needed (node was not found on PATH)" >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.velmora-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
