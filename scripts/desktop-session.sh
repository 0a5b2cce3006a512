#!/usr/bin/env bash
# Runs a command inside a private desktop session: an X server (Xvfb), a private
# session bus (host/tests/integration/session-bus.conf) and an unlocked
# gnome-keyring on it, with a throwaway HOME so the user's own keyring and web
# data are never touched.
#   scripts/desktop-session.sh COMMAND [ARGS...]
# With VELMORA_DISPLAY=wayland the display is a headless Weston compositor instead
# of Xvfb, and GTK is told to use it (no X server at all).
set -euo pipefail
if [ -z "${VELMORA_IN_SESSION:-}" ]; then
  export VELMORA_IN_SESSION=1
  # The bus starts only the services the tests list, never the machine's own (an
  # installed notification daemon would take the name a test serves). The keyring
  # is started below, not on demand: that would wait on a prompt nobody answers.
  # Without the keyring nothing may start one either. VELMORA_BUS_CONFIG names
  # another configuration, for a caller that adds services of its own.
  integration_dir="$(cd "$(dirname "$0")/.." && pwd)/host/tests/integration"
  bus_config=(--config-file="${VELMORA_BUS_CONFIG:-$integration_dir/session-bus.conf}")
  if [ -n "${VELMORA_NO_KEYRING:-}" ]; then
    bus_config=(--config-file="$integration_dir/bus-without-secret-service.conf")
  fi
  if [ "${VELMORA_DISPLAY:-x11}" = wayland ]; then
    exec dbus-run-session "${bus_config[@]}" -- "$0" "$@"
  fi
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session "${bus_config[@]}" -- "$0" "$@"
fi

session_home=$(mktemp -d /tmp/velmora-home.XXXXXX)
trap 'kill ${keyring_pid:-} ${weston_pid:-} 2>/dev/null || true; rm -rf "$session_home"' EXIT
export HOME="$session_home"
export XDG_DATA_HOME="$session_home/.local/share" XDG_CONFIG_HOME="$session_home/.config" XDG_CACHE_HOME="$session_home/.cache"
export XDG_RUNTIME_DIR="$session_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No accessibility bus here; keep GTK from waiting for one.
export NO_AT_BRIDGE=1

if [ "${VELMORA_DISPLAY:-x11}" = wayland ]; then
  weston --backend=headless-backend.so --socket=wayland-velmora --idle-time=0 --width=1920 --height=1080 \
    >"$session_home/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-velmora" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/wayland-velmora" ] || { cat "$session_home/weston.log" >&2; echo "weston did not start" >&2; exit 1; }
  export WAYLAND_DISPLAY=wayland-velmora GDK_BACKEND=wayland
  unset DISPLAY XAUTHORITY
fi

if [ -z "${VELMORA_NO_KEYRING:-}" ]; then
  eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  keyring_pid=${GNOME_KEYRING_PID:-}
fi

"$@"
