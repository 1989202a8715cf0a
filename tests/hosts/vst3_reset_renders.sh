#!/usr/bin/env bash
# A batch host (JUCE's VST3 hosting, as pedalboard uses it) resets the plug-in before each file: what it renders then
# depends on nothing that played or changed before. For each case the render tool plays the input with the first
# value, moves the parameter half-way through, then resets and renders the input three times: the three renders must
# have the same bits, and the bits a new instance set to the moved value renders.
# usage: vst3_reset_renders.sh RENDER_TOOL VST3_BUNDLE COMPARE_RENDERS_PY
set -euo pipefail
render=$1 bundle=$2 compare=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
# ID FROM TO [other settings]: the four moves reported from a batch host at a new instance's settings, then moves of
# other families (bank, oversampling, FX type and place, sync with the gate) at other settings.
cases=(
  "algo 9 0"
  "fxEnabled 0 1"
  "charMode 3 1"
  "ducking 0 100"
  "algoBank 0 1 --set algo=4 --set fxEnabled=1 --set fxType=7"
  "oversampling 2 0 --set algo=6 --set fx2Enabled=1"
  "fxType 0 9 --set fxEnabled=1 --set fxDepth=80 --set fxTarget=2"
  "syncDecay 0 1 --set decayDiv=5 --set fxEnabled=1 --set fxType=11 --set fxGateStyle=3"
)
for c in "${cases[@]}"; do
  read -r id from to others <<<"$c"
  # shellcheck disable=SC2086
  line=$("$render" --plugin "$bundle" --noise demo --seconds 1.5 --bits 32 $others --set "$id=$from" \
                   --at 0.75 "$id=$to" --reset-renders 3 --out "$work/reset.wav" --quiet)
  diff=$(sed -n 's/.* reset_diff=\([^ ]*\).*/\1/p' <<<"$line")
  # shellcheck disable=SC2086
  "$render" --plugin "$bundle" --noise demo --seconds 1.5 --bits 32 $others --set "$id=$to" --out "$work/fresh.wav" \
            --quiet >/dev/null
  against=$(python3 "$compare" "$work/fresh.wav" "$work/reset.wav" | tail -1) || true
  echo "$id $from -> $to: renders after a reset: $diff; against a new instance: $against"
  if [ "$diff" != identical ] || [ "$against" != identical ]; then fail=1; fi
done
if [ $fail -eq 0 ]; then echo "PASS: every render after a reset has the bits of a new instance"; else echo "FAIL"; fi
exit $fail
