#!/usr/bin/env bash
# A tool of the project answers --help with its usage on stdout and exit status 0, and refuses an unknown option with
# its usage and a non-zero exit status; neither starts its work nor writes a file (in the working folder or the home
# folder). Each call has a minute: a tool that starts a measurement instead would take far longer.
# usage: tool_help.sh COMMAND...    (the tool's command line without options, e.g. python3 tools/x.py)
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: tool_help.sh COMMAND..."; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work" "$scratch/home"

fail=0
run() {
  local option=$1 want=$2 stream=$3; shift 3
  (cd "$scratch/work" && HOME="$scratch/home" XDG_DOCUMENTS_DIR="$scratch/home/Documents" \
     timeout 60 "$@" "$option" >"$scratch/out" 2>"$scratch/err") </dev/null
  local status=$?
  if [ "$want" = 0 ] && [ $status -ne 0 ]; then echo "FAIL: $* $option exits with $status"; fail=1; fi
  if [ "$want" != 0 ] && { [ $status -eq 0 ] || [ $status -eq 124 ]; }; then
    echo "FAIL: $* $option exits with $status"; fail=1
  fi
  grep -qi "usage" "$scratch/$stream" || { echo "FAIL: $* $option prints no usage on std$stream"; fail=1; }
  local written
  written=$(find "$scratch/work" "$scratch/home" -mindepth 1 -print -quit)
  if [ -n "$written" ]; then echo "FAIL: $* $option wrote ${written#"$scratch"/}"; fail=1; fi
  rm -rf "${scratch:?}/work" "${scratch:?}/home"; mkdir "$scratch/work" "$scratch/home"
}
run --help 0 out "$@"
run --no-such-option nonzero err "$@"
[ $fail -eq 0 ] && echo "PASS: $* answers --help and refuses an unknown option"
exit $fail
