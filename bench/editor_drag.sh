#!/usr/bin/env bash
# The CPU of a continuous knob drag in the Standalone application, measured as a user would cause it: the window
# opens on an X display, xdotool holds the mouse on a knob and moves it up and down (a 60 Hz drag), and pidstat
# reports the application's CPU; the same time with the mouse at rest is the idle figure.
# usage: bench/editor_drag.sh STANDALONE_BINARY [scale 100|200] [seconds] [knob]
#   knob: width (stereo width, the default: it rests mid-range, so the drag never stops at an end), dry, decay
# Needs DISPLAY (a private Xvfb of at least 2560x1600), xdotool, xprop and pidstat (sysstat).
set -euo pipefail
app=${1:?usage: editor_drag.sh STANDALONE_BINARY [100|200] [seconds] [knob]}
scale=${2:-100}
seconds=${3:-10}
knob=${4:-width}
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 2; }
for tool in xdotool pidstat xprop; do command -v $tool >/dev/null || { echo "$tool is missing"; exit 2; }; done

# Knob centres in design units (the editor's 1160 x 652 canvas).
case $knob in
  dry) kx=721; ky=157 ;;
  decay) kx=1028; ky=188 ;;
  width) kx=247; ky=372 ;;
  *) echo "unknown knob $knob"; exit 2 ;;
esac

home=$(mktemp -d)
xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WM_NAME >/dev/null 2>&1 || true
HOME=$home XDG_DOCUMENTS_DIR=$home/Documents "$app" >"$home/log" 2>&1 &
pid=$!
trap 'xdotool mouseup 1 2>/dev/null || true; kill $pid 2>/dev/null || true; rm -rf "$home"' EXIT

win=""
for _ in $(seq 60); do
  win=$(xdotool search --name '^Velora Reverb$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.5
done
[ -n "$win" ] || { echo "no window"; exit 1; }
sleep 3

# The editor sits below the Standalone's title bar and its "audio input is muted" notice.
origin() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  ox=$((X + 1)); oy=$((Y + 57))
}
origin

if [ "$scale" = 200 ]; then
  # SIZE box at design (934, 66): open it and pick the last entry.
  xdotool mousemove $((ox + 934)) $((oy + 66)) click 1
  sleep 0.7
  xdotool key Down Down Down Return
  sleep 2
  origin
fi
s=$(awk "BEGIN { print $scale / 100 }")
cx=$(awk "BEGIN { printf \"%d\", $ox + $kx * $s }")
cy=$(awk "BEGIN { printf \"%d\", $oy + $ky * $s }")

cpu() { pidstat -p "$pid" 1 "$seconds" | awk '/^Average/ { print $8 }'; }

xdotool mousemove $((cx + 400)) $((cy + 300))
sleep 1
idle=$(cpu)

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
drag=$(cpu)
wait $mover || true
xdotool mouseup 1

echo "| Standalone, $knob knob | $scale % | idle $idle % | drag $drag % | above idle $(awk "BEGIN { print $drag - $idle }") % |"
