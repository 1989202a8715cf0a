#!/usr/bin/env bash
# The render tool's --state-in: a state the plug-in restores goes on quietly (also one that equals the plug-in's own
# state); a file it cannot read, or a state the plug-in cannot restore (empty, not a state, cut short, the other
# format's), stops the tool with a message and a non-zero exit status. Checked on the VST3 and, by URI through
# LV2_PATH, on the LV2 build.
# usage: render_state_in.sh RENDER_TOOL VST3_BUNDLE LV2_URI
set -uo pipefail
render=$1 vst3=$2 lv2=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for plugin in "$vst3" "$lv2"; do
  tag=$([ "$plugin" = "$vst3" ] && echo vst3 || echo lv2)
  "$render" --plugin "$plugin" --set width=@0.25 --noise silence --seconds 0.1 --out /dev/null --quiet \
            --state-out "$work/$tag.state" >/dev/null 2>&1
  "$render" --plugin "$plugin" --noise silence --seconds 0.1 --out /dev/null --quiet \
            --state-out "$work/$tag-default.state" >/dev/null 2>&1
  for good in "$tag.state" "$tag-default.state"; do
    if ! "$render" --plugin "$plugin" --state-in "$work/$good" --list-params >/dev/null 2>"$work/err"; then
      echo "FAIL: $tag: the state $good was refused"; grep -v lilv "$work/err" | tail -3; fail=1
    fi
  done
done
head -c $(( $(stat -c %s "$work/vst3.state") / 2 )) "$work/vst3.state" >"$work/vst3-cut.state"
head -c $(( $(stat -c %s "$work/lv2.state") / 2 )) "$work/lv2.state" >"$work/lv2-cut.state"
: >"$work/empty.state"
echo "not a state" >"$work/text.state"
for case in "$vst3|missing.state" "$vst3|empty.state" "$vst3|text.state" "$vst3|vst3-cut.state" "$vst3|lv2.state" \
            "$lv2|empty.state" "$lv2|text.state" "$lv2|lv2-cut.state" "$lv2|vst3.state"; do
  plugin=${case%%|*} file=${case#*|}
  if "$render" --plugin "$plugin" --state-in "$work/$file" --list-params >/dev/null 2>"$work/err"; then
    echo "FAIL: $plugin: --state-in $file was accepted"; fail=1
  elif ! grep -q "error: .*state.*$file" "$work/err"; then
    echo "FAIL: $plugin: --state-in $file stopped without saying why"; grep -v lilv "$work/err" | tail -3; fail=1
  fi
done
[ $fail -eq 0 ] && echo "PASS: --state-in restores states and refuses what the plug-in cannot restore, saying so"
exit $fail
