#!/usr/bin/env bash
# Starts the program, waits for its window (titled "VELMORA", or a screen's name before it), asks that window to close
# (WM_DELETE_WINDOW, as a window manager's close button does) and exits with the
# program's own exit status. Runs inside a desktop session (scripts/desktop-session.sh).
#   packaging/start-and-close.sh EXECUTABLE CLOSE_WINDOW_TOOL
set -uo pipefail
app=$1 closer=$2
title='VELMORA$'

"$app" &
app_pid=$!

win=$(timeout 60 xdotool search --sync --onlyvisible --name "$title" 2>/dev/null | head -n 1)
if [ -z "$win" ]; then
  echo "start-and-close: no VELMORA window within 60 s" >&2
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  exit 1
fi

# Let the page finish its first load so the close lands on a running program, not a starting one.
sleep 2
if ! "$closer" "$win"; then
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  exit 1
fi

# The program must end by itself after the close request; a hang counts as a failure.
if ! timeout 30 tail --pid="$app_pid" -f /dev/null; then
  echo "start-and-close: still running 30 s after the close request" >&2
  kill "$app_pid" 2>/dev/null
fi
wait "$app_pid"
status=$?
echo "start-and-close: exit status $status"
exit "$status"
