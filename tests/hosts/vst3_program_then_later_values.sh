#!/usr/bin/env bash
# The VST3 through JUCE's hosting: a host program change is applied once, when the host asks for it, and what the host
# does after it stands, through rendering, saving and reopening:
#   edits    program "Cathedral", then edits of several kinds, render, save: reopened, the edits hold and every other
#            value is Cathedral's;
#   session  program "Cathedral", then a saved state restored (a host reopening a session that was saved with that
#            program selected), render, save: reopened, every value is the restored state's;
#   program  a state restored, then program "Cathedral": every value is Cathedral's (a program asked for last wins);
#   shown    right after the host selects "Cathedral" (once its message thread has run), the host shows Cathedral's
#            values, not the ones from before.
# Every parameter is compared (the host's Program entry aside: the program number is not part of the state).
# usage: vst3_program_then_later_values.sh RENDER_TOOL VST3_BUNDLE
set -euo pipefail
render=$1 bundle=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cathedral=85
edits=(--set algo=5 --set dryLevel=0 --set reverbLevel=90 --set decay=15 --set charMode=2 --set width=20
       --set dualMono=On --set lpHz=12000 --set fxEnabled=On --set fxType=3 --set fx2Depth=70 --set panReverbOnly=Off)
play=(--noise impulse --seconds 1 --out /dev/null --quiet)
run() { "$render" --plugin "$bundle" "$@" >/dev/null; }
# Every value of a state as a fresh instance shows it after restoring it, with any further options applied.
values() { "$render" --plugin "$bundle" --state-in "$@" --list-params | awk -F'\t' '$3 != "Program"'; }
fail=0
same() {
  if ! diff "$2" "$3" >"$work/diff"; then
    echo "FAIL: $1"; grep '^[<>]' "$work/diff" | sed 's/^</  expected/; s/^>/  got     /'; fail=1
  fi
}

run --program $cathedral "${play[@]}" --state-out "$work/cathedral.state"
values "$work/cathedral.state" >"$work/cathedral.txt"

# Edits after the program.
values "$work/cathedral.state" "${edits[@]}" >"$work/expected.txt"
run --program $cathedral "${edits[@]}" "${play[@]}" --state-out "$work/edited.state"
values "$work/edited.state" >"$work/got.txt"
same "edits made after program $cathedral did not stand" "$work/expected.txt" "$work/got.txt"

# A session restored after the program: a state far from Cathedral.
run --program 3 --set algoBank=On --set fx2Enabled=On "${play[@]}" --state-out "$work/session.state"
values "$work/session.state" >"$work/expected.txt"
cmp -s "$work/expected.txt" "$work/cathedral.txt" && { echo "FAIL: the session state is Cathedral itself"; exit 1; }
run --program $cathedral --state-in "$work/session.state" "${play[@]}" --state-out "$work/reopened.state"
values "$work/reopened.state" >"$work/got.txt"
same "a state restored after program $cathedral did not stand" "$work/expected.txt" "$work/got.txt"

# A program asked for after the restore.
run --state-in "$work/session.state" --program $cathedral "${play[@]}" --state-out "$work/program.state"
values "$work/program.state" >"$work/got.txt"
same "program $cathedral selected after a restore did not apply" "$work/cathedral.txt" "$work/got.txt"

# What the host shows right after selecting the program.
"$render" --plugin "$bundle" --preset Cathedral --list-params | awk -F'\t' '$3 != "Program"' >"$work/got.txt"
same "after selecting program $cathedral the host does not show its values" "$work/cathedral.txt" "$work/got.txt"

[ $fail -eq 0 ] && echo "PASS: edits and a state after a program stand; a program after a restore applies and shows"
exit $fail
