#!/usr/bin/env bash
# The VST3 through JUCE's hosting: a state saved after changing parameters restores in a fresh instance.
# usage: vst3_state.sh RENDER_TOOL VST3_BUNDLE
set -euo pipefail
render=$1 bundle=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$render" --plugin "$bundle" --program 5 --set width=@0.25 --set oversampling=@0.5 --noise impulse --seconds 1 \
          --state-out "$work/state.bin" --out /dev/null --quiet >/dev/null
"$render" --plugin "$bundle" --list-params >"$work/fresh.txt"
"$render" --plugin "$bundle" --state-in "$work/state.bin" --list-params >"$work/restored.txt"
value() { awk -F'\t' -v n="$2" '$3 == n { print $4 }' "$1"; }
w=$(value "$work/restored.txt" "Stereo Width"); os=$(value "$work/restored.txt" "Oversampling")
[ -n "$w" ] || { echo "FAIL: no Stereo Width parameter"; cat "$work/restored.txt"; exit 1; }
if [ "$w" = "$(value "$work/fresh.txt" "Stereo Width")" ] || [ "$os" != "2x" ]; then
  echo "FAIL: restored Width='$w' Oversampling='$os'"; exit 1
fi
echo "PASS: VST3 state restored (Width $w, Oversampling $os)"
