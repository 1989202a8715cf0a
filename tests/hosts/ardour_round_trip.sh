#!/usr/bin/env bash
# Ardour 7 (Debian's `ardour`, its Lua session tool, the Dummy backend) keeps the plug-in's values over a save and a
# reopen: ardour_round_trip.lua adds the plug-in to a track (optionally with a host preset), sets four values, rolls and
# saves; a second process reopens the session, rolls and saves it again. For the VST3 every value Ardour shows and every
# value of the plug-in's own state must come back (tools/ardour_session_values.py); the LV2 must load, play and reopen.
# The bundle is installed into a scratch home of its own (never the user's ~/.vst3 or ~/.lv2).
# usage: ardour_round_trip.sh VST3_BUNDLE|LV2_BUNDLE [HOST_PRESET]
set -u
usage="usage: ardour_round_trip.sh VST3_BUNDLE|LV2_BUNDLE [HOST_PRESET]"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  ""|-*) echo "$usage" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
bundle=$(cd "$1" && pwd) preset=${2:-}
command -v ardour7-lua >/dev/null || { echo "ardour7-lua not found (Debian package ardour)" >&2; exit 2; }
case "$bundle" in
  *.vst3) type=VST3 folder=.vst3 ;;
  *.lv2) type=LV2 folder=.lv2 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DOCUMENTS_DIR="$work/home/Documents" XDG_CONFIG_HOME="$work/home/.config" \
       XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/$folder"
cp -r "$bundle" "$HOME/$folder/"
session="$work/session"
# Ardour finds a VST3 only through its scanner's cache: index the installed bundle first.
scan() {
  local scanner=/usr/lib/ardour7/ardour-vst3-scanner
  if [ $type = VST3 ] && [ -x $scanner ]; then
    LD_LIBRARY_PATH=/usr/lib/ardour7 $scanner -q -f "$HOME/.vst3/$(basename "$bundle")" >/dev/null 2>&1
  fi
}
phase() {
  VR_TYPE=$type VR_DIR=$session VR_PRESET=$preset VR_PHASE=$1 timeout 300 ardour7-lua "$here/ardour_round_trip.lua" \
    >"$work/$1.log" 2>&1
}
# A first session in a fresh home can miss a plug-in the scanner has just indexed ("new_plugin failed"): try again
# before giving up.
created=no
for attempt in 1 2 3 4 5; do
  rm -rf "$session"
  scan
  if phase create; then created=yes; break; fi
  grep -q "new_plugin failed" "$work/create.log" || break   # anything else is a real failure
done
[ $created = yes ] || { cat "$work/create.log"; echo "FAIL: $type: creating the session"; exit 1; }
phase reload || { cat "$work/reload.log"; echo "FAIL: $type: reopening the session"; exit 1; }
grep -h '^RESTORED' "$work/reload.log"
if [ $type = VST3 ]; then
  python3 "$here/../../tools/ardour_session_values.py" "$session" || { echo "FAIL: $type ${preset:+with $preset }values changed"; exit 1; }
fi
echo "PASS: $type ${preset:+with $preset }comes back from an Ardour session"
