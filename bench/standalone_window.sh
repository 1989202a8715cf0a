# Sourced by the Standalone benchmarks: opens the Standalone application on the X display with a home of its own and
# finds its window. Needs DISPLAY (a private Xvfb of at least 2560x1600), xdotool, xprop and pidstat (sysstat).
# After standalone_open APP: $pid, $win, and window_origin sets $ox $oy (the editor's top-left on the screen);
# standalone_size 200 picks the last entry of the SIZE box.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  usage="usage: source bench/standalone_window.sh   (from bench/editor_drag.sh and bench/editor_idle.sh; not a command)"
  case "${1:-}" in
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
fi
for tool in xdotool pidstat xprop; do command -v $tool >/dev/null || { echo "$tool is missing"; exit 2; }; done
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 2; }

standalone_open() {
  home=$(mktemp -d)
  xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WM_NAME >/dev/null 2>&1 || true
  HOME=$home XDG_DOCUMENTS_DIR=$home/Documents "$1" >"$home/log" 2>&1 &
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
  # At the top left, so the window stays on the screen at 200 %.
  xdotool windowmove "$win" 0 0
  sleep 1
  window_origin
}

# The editor sits below the Standalone's title bar and its "audio input is muted" notice.
window_origin() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  ox=$((X + 1)); oy=$((Y + 57))
}

standalone_size() {
  if [ "$1" = 200 ]; then
    # SIZE box at design (934, 66): open it and pick the last entry.
    xdotool mousemove $((ox + 934)) $((oy + 66)) click 1
    sleep 0.7
    xdotool key Down Down Down Return
    sleep 2
    window_origin
  fi
  scale=$(awk "BEGIN { print $1 / 100 }")
}

# Clicks the point (x, y) of the editor in design units.
click_design() {
  xdotool mousemove $(awk "BEGIN { printf \"%d %d\", $ox + $1 * $scale, $oy + $2 * $scale }") click 1
  sleep 0.5
}

cpu() { pidstat -p "$pid" 1 "$1" | awk '/^Average/ { print $8 }'; }
