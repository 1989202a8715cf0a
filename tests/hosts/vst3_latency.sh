#!/usr/bin/env bash
# A VST3 host asks for the latency right after it set the oversampling, before any message loop ran (JUCE's VST3 host
# takes it in prepare, an offline render never runs a timer): the figure must already be the oversampler's.
# usage: vst3_latency.sh RENDER_TOOL VST3_BUNDLE
set -euo pipefail
render=$1 bundle=$2
fail=0
for case in "0 0" "1 49" "2 60"; do
  read -r choice expected <<<"$case"
  line=$("$render" --plugin "$bundle" --set oversampling="$choice" --noise impulse --seconds 0.1 --out /dev/null --quiet)
  got=$(sed -n 's/.* latency=\([0-9-]*\).*/\1/p' <<<"$line")
  if [ "$got" != "$expected" ]; then echo "FAIL: oversampling $choice reports latency '${got}', not $expected"; fail=1; fi
done
[ $fail -eq 0 ] && echo "PASS: latency 0 / 49 / 60 at 1x / 2x / 4x"
exit $fail
