#!/usr/bin/env bash
# The tests' session bus starts only the services the tests provide. A stand-in for
# org.freedesktop.Notifications, offered where the standard session configuration looks
# for services (dbus-1/services under a folder of XDG_DATA_DIRS, as an installed
# notification daemon is), must be neither listed nor started by it.
# Runs its own desktop session, so it may be started from inside one.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d /tmp/velmora-bus-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
services=$work/data/dbus-1/services
mkdir -p "$services"
marker=$work/stand-in-started
printf '[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/usr/bin/touch %s\n' "$marker" \
  >"$services/org.freedesktop.Notifications.service"
export XDG_DATA_DIRS="$work/data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"

bus_call='gdbus call --session --timeout 5 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus'
start_notifications="$bus_call --method org.freedesktop.DBus.StartServiceByName org.freedesktop.Notifications 0"
list_activatable="$bus_call --method org.freedesktop.DBus.ListActivatableNames"

# The premise: a bus with the standard session configuration starts the stand-in.
dbus-run-session -- sh -c "$start_notifications" >/dev/null 2>&1 || true
if [ ! -e "$marker" ]; then
  echo "FAIL the stand-in is not started even by a standard session bus; this test proves nothing"
  exit 1
fi
rm -f "$marker"

# The tests' session: the stand-in is not activatable there, and asking for it starts nothing.
if ! env -u VELMORA_IN_SESSION -u VELMORA_BUS_CONFIG -u VELMORA_NO_KEYRING "$repo/scripts/desktop-session.sh" sh -c "
    names=\$($list_activatable) || exit 2
    case \$names in *org.freedesktop.Notifications*) exit 3;; esac
    if $start_notifications >/dev/null 2>&1; then exit 4; fi"; then
  echo "FAIL the tests' session bus offers or starts the machine's org.freedesktop.Notifications"
  exit 1
fi
if [ -e "$marker" ]; then
  echo "FAIL the tests' session bus started the stand-in org.freedesktop.Notifications"
  exit 1
fi
echo "ok   the tests' session bus neither lists nor starts a notification daemon offered through XDG_DATA_DIRS"
