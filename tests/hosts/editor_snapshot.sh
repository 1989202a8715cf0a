#!/usr/bin/env bash
# The plug-in's real editor, opened in a host (the render tool) on an X display and read back as a picture: the
# picture must show the editor, not an empty window. An LV2 plug-in is given by URI and found through LV2_PATH.
# usage: editor_snapshot.sh RENDER_TOOL PLUGIN
set -euo pipefail
render=$1 plugin=$2
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no DISPLAY"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$render" --plugin "$plugin" --snapshot "$work/editor.png" >"$work/log" 2>&1; then
  echo "FAIL: the snapshot failed"; grep -v 'lilv' "$work/log" | tail -20; exit 1
fi
read -r size colours < <(python3 "$(dirname "$0")/png_colours.py" "$work/editor.png")
if [ "$size" != "1160x652" ] || [ "$colours" -lt 500 ]; then
  echo "FAIL: the picture is $size with $colours colours, not the editor"; exit 1
fi
echo "PASS: $plugin shows its editor ($size, $colours colours)"
