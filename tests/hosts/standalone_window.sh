#!/usr/bin/env bash
# The Standalone application starts under X, shows a window titled "Velora Reverb" and keeps running.
# usage: standalone_window.sh STANDALONE_BINARY
set -euo pipefail
app=$1
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no DISPLAY"; exit 0; }
command -v xwininfo >/dev/null || { echo "SKIP: xwininfo not installed"; exit 0; }
# A bare X server lacks the window-manager atoms JUCE asks for; create them so it is not killed by BadAtom.
command -v xprop >/dev/null && xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WM_NAME >/dev/null 2>&1 || true
log=$(mktemp)
"$app" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 60); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Velora Reverb"'; then
    sleep 1
    kill -0 $pid || { echo "FAIL: the application exited"; cat "$log"; exit 1; }
    echo "PASS: the standalone window is open"
    exit 0
  fi
  kill -0 $pid 2>/dev/null || { echo "FAIL: the application exited"; cat "$log"; exit 1; }
  sleep 0.5
done
echo "FAIL: no window appeared"; cat "$log"; exit 1
