#!/usr/bin/env bash
# The render tool's --set on parameters with options: a number is the option's own number (a choice's index, the plain
# value a host sees), a label selects that option, anything else is refused with the list of options. On any other
# parameter (--set, --at, --sweep) a value that is not a number is refused too, rather than played as whatever the
# plug-in reads into it. Checked on the VST3 and, by URI through LV2_PATH, on the LV2 build.
# usage: render_set_options.sh RENDER_TOOL VST3_BUNDLE LV2_URI
set -euo pipefail
render=$1 vst3=$2 lv2=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
value() { awk -F'\t' -v n="$2" '$3 == n { print $4 }' "$1"; }
for plugin in "$vst3" "$lv2"; do
  "$render" --plugin "$plugin" --set algo=3 --set "preampModel=3. Olympic Lustra-Iron Class-A" --set fxEnabled=1 \
            --set fx2Type=11 --list-params >"$work/params.txt" 2>/dev/null
  for expect in "Algorithm|4. Mobius Cascade" "Stereo Preamp|3. Olympic Lustra-Iron Class-A" "FX 1 On/Off|On" \
                "FX 2 Effect|12. *"; do
    name=${expect%%|*} want=${expect#*|}
    got=$(value "$work/params.txt" "$name")
    # shellcheck disable=SC2053
    [[ "$got" == $want ]] || { echo "FAIL: $plugin: $name is '$got', not '$want'"; fail=1; }
  done
  if "$render" --plugin "$plugin" --set algo=11 --list-params >/dev/null 2>"$work/err"; then
    echo "FAIL: $plugin: --set algo=11 (no such option) was accepted"; fail=1
  elif ! grep -q "10  11. M63 Sunflower Galaxy" "$work/err"; then
    echo "FAIL: $plugin: the refusal does not list the options"; grep -v lilv "$work/err" | tail -5; fail=1
  fi
  for typo in "--set decay=zzz" "--set charMode=zzz" "--set lpHz=12k" "--set gain=nan" "--at 0.1 decay=zzz" \
              "--sweep 0.1 0.2 width=1:wide"; do
    # shellcheck disable=SC2086
    if "$render" --plugin "$plugin" $typo --seconds 0.3 --out /dev/null >/dev/null 2>"$work/err"; then
      echo "FAIL: $plugin: $typo was accepted"; fail=1
    elif ! grep -q "is not a number" "$work/err"; then
      echo "FAIL: $plugin: $typo was refused without saying why"; grep -v lilv "$work/err" | tail -3; fail=1
    fi
  done
  "$render" --plugin "$plugin" --set decay=2.5e0 --set charMode=1 --list-params >"$work/params.txt" 2>/dev/null
  for expect in "Decay|2.5" "Character Position|1"; do
    name=${expect%%|*} want=${expect#*|}
    got=$(value "$work/params.txt" "$name")
    awk -v a="$got" -v b="$want" 'BEGIN { exit !(a != "" && a + 0 == b + 0) }' ||
      { echo "FAIL: $plugin: $name is '$got', not $want"; fail=1; }
  done
done
"$render" --plugin "$vst3" --set guiScale=2 --list-params >"$work/params.txt"
[ "$(value "$work/params.txt" "GUI Size")" = "125%" ] || { echo "FAIL: guiScale=2 is not 125%"; fail=1; }
[ $fail -eq 0 ] && echo "PASS: --set takes option numbers, labels and plain numbers and refuses the rest"
exit $fail
