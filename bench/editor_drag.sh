#!/usr/bin/env bash
# The CPU of a continuous knob drag in the Standalone application, measured as a user would cause it: the window
# opens on an X display, xdotool holds the mouse on a knob and moves it up and down (a 60 Hz drag), and pidstat
# reports the application's CPU; the same time with the mouse at rest is the idle figure.
# usage: bench/editor_drag.sh STANDALONE_BINARY [scale 100|200] [seconds] [knob]
#   knob: width (stereo width, the default: it rests mid-range, so the drag never stops at an end), dry, decay
# Needs DISPLAY (a private Xvfb of at least 2560x1600), xdotool, xprop and pidstat (sysstat).
set -euo pipefail
usage="usage: bench/editor_drag.sh STANDALONE_BINARY [100|200] [seconds] [width|dry|decay]"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  -*) echo "unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
app=${1:?usage: editor_drag.sh STANDALONE_BINARY [100|200] [seconds] [knob]}
size=${2:-100}
seconds=${3:-10}
knob=${4:-width}
source "$(dirname "$0")/standalone_window.sh"

# Knob centres in design units (the editor's 1160 x 652 canvas).
case $knob in
  dry) kx=721; ky=157 ;;
  decay) kx=1028; ky=188 ;;
  width) kx=247; ky=372 ;;
  *) echo "unknown knob $knob"; exit 2 ;;
esac

standalone_open "$app"
standalone_size "$size"
cx=$(awk "BEGIN { printf \"%d\", $ox + $kx * $scale }")
cy=$(awk "BEGIN { printf \"%d\", $oy + $ky * $scale }")

xdotool mousemove $((cx + 400)) $((cy + 300))
sleep 1
idle=$(cpu "$seconds")

xdotool mousemove "$cx" "$cy" mousedown 1
(
  end=$((SECONDS + seconds + 2))
  step=0
  while [ $SECONDS -lt $end ]; do
    dy=$(( (step / 20) % 2 == 0 ? -2 : 2 ))
    xdotool mousemove_relative -- 0 $dy
    step=$((step + 1))
    sleep 0.016
  done
) &
mover=$!
sleep 1
drag=$(cpu "$seconds")
wait $mover || true
xdotool mouseup 1

echo "| Standalone, $knob knob | $size % | idle $idle % | drag $drag % | above idle $(awk "BEGIN { print $drag - $idle }") % |"
