#!/usr/bin/env bash
# Ardour 7 (Debian's `ardour`: its Lua session tool on the Dummy backend) used as a musician uses it: presets chosen
# when adding the plug-in and from the preset menu, one after another, edits, save and reopen. Each case must finish
# (a step that never returns fails the case after a time limit instead of hanging the suite) and leave the values the
# user asked for, checked against the same requests made through the render tool, not only before against after:
# what the plug-in saves in the session (VST3 and LV2), and what Ardour shows (VST3; Ardour lists no LV2 parameter),
# after the steps and again after reopening.
# usage: ardour_cases.sh RENDER_TOOL VST3_BUNDLE LV2_BUNDLE CASE      (ardour_cases.sh --list prints the cases)
set -u
usage="usage: ardour_cases.sh RENDER_TOOL VST3_BUNDLE LV2_BUNDLE CASE   (--list prints the cases)"
here=$(cd "$(dirname "$0")" && pwd)
edits="set Decay=0.8;set Dry Level=0.25;set Algorithm=0.5;set Reverb Level=0.9"
edited=(--set Decay=@0.8 --set "Dry Level=@0.25" --set Algorithm=@0.5 --set "Reverb Level=@0.9")
# name | format | host preset when adding | steps (see ardour_cases.lua) | reopen
cases="preset-at-add|VST3|Cathedral|roll 1|reopen
program-then-program|VST3||roll 1;program Cathedral;program Vocal Plate;roll 1|
program-roll-program|VST3||roll 1;program Cathedral;roll 1;program Vocal Plate;roll 1|
preset-at-add-then-program|VST3|Cathedral|roll 1;program Vocal Plate;roll 1|
program-edits-reopen|VST3||roll 1;program Cathedral;$edits;roll 2|reopen
edits-reopen|VST3||roll 1;$edits;roll 2|reopen
preset-at-add-edits-reopen|VST3|Cathedral|roll 1;$edits;roll 2|reopen
lv2-preset-at-add|LV2|Cathedral|roll 1|reopen
lv2-program-then-program|LV2||roll 1;program Cathedral;program Vocal Plate;roll 1|"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  --list) cut -d'|' -f1 <<<"$cases"; exit 0 ;;
  ""|-*) echo "$usage" >&2; exit 2 ;;
esac
[ $# -eq 4 ] || { echo "$usage" >&2; exit 2; }
render=$1 vst3=$(cd "$2" && pwd) lv2=$(cd "$3" && pwd) name=$4
row=$(grep "^$name|" <<<"$cases") || { echo "no case $name" >&2; exit 2; }
IFS='|' read -r _ type preset steps reopen <<<"$row"
command -v ardour7-lua >/dev/null || { echo "FAIL: ardour7-lua not found (Debian package ardour)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DOCUMENTS_DIR="$work/home/Documents" XDG_CONFIG_HOME="$work/home/.config" \
       XDG_CACHE_HOME="$work/home/.cache"
if [ $type = VST3 ]; then bundle=$vst3 folder=.vst3; else bundle=$lv2 folder=.lv2; fi
mkdir -p "$HOME/$folder"
cp -r "$bundle" "$HOME/$folder/"
# Ardour takes a VST3 only from its scanner's cache, and drops a cache entry that is not newer than the plug-in's
# files: within the same second as the copy it may count as stale (the plug-in is then missing, "new_plugin failed").
# Date the copy back so the entry the scanner writes next is always newer.
find "$HOME/$folder" -exec touch -d '2 minutes ago' {} +
if [ $type = VST3 ]; then
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/$(basename "$bundle")" \
    >/dev/null 2>&1
fi

# What the user asked for, made through the render tool on the VST3 (the same processor in both formats).
expect=()
[ -n "$preset" ] && expect+=(--preset "$preset")
last_program=$(grep -o 'program [^;]*' <<<"$steps" | tail -n 1 | cut -d' ' -f2-)
[ -n "$last_program" ] && expect=(--preset "$last_program")
grep -q 'set Decay' <<<"$steps" && expect+=("${edited[@]}")
"$render" --plugin "$vst3" "${expect[@]}" --noise silence --seconds 0.1 --out /dev/null --quiet \
  --state-out "$work/expected.state" >/dev/null || { echo "FAIL: the render tool could not make the expected state"; exit 1; }
"$render" --plugin "$vst3" "${expect[@]}" --list-params >"$work/expected.txt" \
  || { echo "FAIL: the render tool could not list the expected values"; exit 1; }

session="$work/session"
phase() {
  VR_TYPE=$type VR_DIR=$session VR_PRESET=$preset VR_STEPS=$steps VR_PHASE=$1 timeout 120 ardour7-lua \
    "$here/ardour_cases.lua" >"$work/$1.log" 2>&1
  local status=$?
  if [ $status -ne 0 ]; then
    cat "$work/$1.log"
    if [ $status -eq 124 ]; then
      echo "FAIL: $name: Ardour hung in phase $1 after: $(grep '^STEP done' "$work/$1.log" | tail -n 1)"
    else
      echo "FAIL: $name: phase $1 ended with status $status"
    fi
    exit 1
  fi
}
phase create
files=("$session/vr.ardour")
if [ "$reopen" = reopen ]; then
  phase reload
  files+=("$session/reloaded.ardour")
fi
python3 "$here/../../tools/ardour_session_values.py" --expect "$work/expected.state" --shown "$work/expected.txt" \
  "${files[@]}" || { echo "FAIL: $name: the values differ from what was asked for"; exit 1; }
echo "PASS: $name"
