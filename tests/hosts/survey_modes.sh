#!/usr/bin/env bash
# Each mode of tools/measure/survey.py on a tiny case through the built VST3: the decay and the tonality of one
# algorithm's three positions at one knob value, and the clicks of one move. Each must finish and print its rows.
# usage: survey_modes.sh BUILD_DIR
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,4p' "$0" | sed 's/^# //'; exit 0 ;;
  ""|-*) echo "usage: survey_modes.sh BUILD_DIR" >&2; exit 2 ;;
esac
build=$1
survey="$(cd "$(dirname "$0")/../.." && pwd)/tools/measure/survey.py"
fail=0
check() {
  local mode=$1 pattern=$2 rows=$3
  shift 3
  local out
  if ! out=$(python3 "$survey" "$mode" --build "$build" --jobs 3 "$@" 2>&1); then
    echo "FAIL: survey.py $mode $*: stopped"; echo "$out" | tail -5; fail=1; return
  fi
  local got
  got=$(grep -cE "$pattern" <<<"$out" || true)
  if [ "$got" -ne "$rows" ]; then
    echo "FAIL: survey.py $mode $*: $got rows matching '$pattern', not $rows"; echo "$out" | tail -8; fail=1
  fi
}
check decay '^\| 1 \| Berry Holonomy \| I{1,3} \| 2\.00 \| 50/50/50 \| [0-9.]+ \| [0-9.]+ \|' 3 --algos 0 --knobs 2
check tonality '^\| 1 \| Berry Holonomy \| I{1,3} \| -?[0-9.]+' 3 --algos 0 --knob 2
check clicks '^\| pre-delay 10->50 ms \| -?[0-9.]+ \| -?[0-9.]+ \| -?[0-9.]+ \|' 1 --match 'pre-delay 10'
[ $fail -eq 0 ] && echo "PASS: survey.py decay, tonality and clicks each print their rows"
exit $fail
