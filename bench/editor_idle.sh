#!/usr/bin/env bash
# The CPU of the Standalone application at rest, as a user leaves it: FX 1 switched on, the main view or the FX view
# open, nothing touched (the LFO light, the wave button, the scope and the chips animate; no audio device), pidstat
# over the given seconds after the sparkle of switching FX 1 on has faded.
# usage: bench/editor_idle.sh STANDALONE_BINARY [scale 100|200] [seconds] [view main|fx]
set -euo pipefail
usage="usage: bench/editor_idle.sh STANDALONE_BINARY [100|200] [seconds] [main|fx]"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  -*) echo "unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
app=${1:?usage: editor_idle.sh STANDALONE_BINARY [100|200] [seconds] [main|fx]}
size=${2:-100}
seconds=${3:-10}
view=${4:-main}
source "$(dirname "$0")/standalone_window.sh"

standalone_open "$app"
standalone_size "$size"
click_design 220 443                        # FX 1's on/off box
[ "$view" = fx ] && click_design 92 581     # FX CONTROL
xdotool mousemove $((ox + 5)) $((oy + 5))
sleep 4
echo "| Standalone at rest, FX 1 on, $view view | $size % | idle $(cpu "$seconds") % |"
