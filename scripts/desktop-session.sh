#!/usr/bin/env bash
# Runs a command inside a private desktop session: an X server (Xvfb), a private
# session bus and an unlocked gnome-keyring on it, with a throwaway HOME so the
# user's own keyring and web data are never touched.
#   scripts/desktop-session.sh COMMAND [ARGS...]
set -euo pipefail
if [ -z "${VELMORA_IN_SESSION:-}" ]; then
  export VELMORA_IN_SESSION=1
  # Without the keyring nothing may start one on demand either: it would wait on
  # a prompt nobody answers, with the real HOME of the bus's environment.
  bus_config=()
  if [ -n "${VELMORA_NO_KEYRING:-}" ]; then
    bus_config=(--config-file="$(cd "$(dirname "$0")/.." && pwd)/host/tests/integration/bus-without-secret-service.conf")
  fi
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session "${bus_config[@]}" -- "$0" "$@"
fi

session_home=$(mktemp -d /tmp/velmora-home.XXXXXX)
trap 'kill "${keyring_pid:-}" 2>/dev/null || true; rm -rf "$session_home"' EXIT
export HOME="$session_home"
export XDG_DATA_HOME="$session_home/.local/share" XDG_CONFIG_HOME="$session_home/.config" XDG_CACHE_HOME="$session_home/.cache"
export XDG_RUNTIME_DIR="$session_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No accessibility bus here; keep GTK from waiting for one.
export NO_AT_BRIDGE=1

if [ -z "${VELMORA_NO_KEYRING:-}" ]; then
  eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  keyring_pid=${GNOME_KEYRING_PID:-}
fi

"$@"
