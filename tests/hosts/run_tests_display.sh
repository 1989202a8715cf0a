#!/usr/bin/env bash
# tools/run-tests.sh starts its X server on a display nobody holds, even when :97 is taken (by another checkout's
# run), runs the tests on that server and stops it at the end; when no X server starts it stops with a message and
# runs no test. The script runs from a copy of the checkout's tools with cmake, ctest and (for the failure) Xvfb
# replaced by stand-ins that only record what they were given.
# usage: run_tests_display.sh SOURCE_DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: run_tests_display.sh SOURCE_DIR"; exit 2; }
command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null || { echo "SKIP: needs Xvfb and xdpyinfo"; exit 0; }
source_dir=$1
scratch=$(mktemp -d)
squatter=""
cleanup() { [ -n "$squatter" ] && kill "$squatter" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT

mkdir -p "$scratch/tree/tools/dev" "$scratch/bin" "$scratch/failing-xvfb"
cp "$source_dir/tools/run-tests.sh" "$scratch/tree/tools/"
cp "$source_dir"/tools/dev/*.sh "$scratch/tree/tools/dev/"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/cmake"
# The test run: which display it got, and whether an X server answers there.
printf '#!/bin/sh\necho "$DISPLAY" > "%s/display"\nxdpyinfo >/dev/null 2>&1 && echo answers >> "%s/display"\nexit 0\n' \
       "$scratch" "$scratch" > "$scratch/bin/ctest"
printf '#!/bin/sh\necho "Xvfb: cannot open a display" >&2\nexit 1\n' > "$scratch/failing-xvfb/Xvfb"
chmod +x "$scratch/bin/"* "$scratch/failing-xvfb/Xvfb"

# Another checkout's server on :97 (unless something holds :97 already).
if ! xdpyinfo -display :97 >/dev/null 2>&1; then
  Xvfb :97 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  squatter=$!
  for _ in $(seq 50); do xdpyinfo -display :97 >/dev/null 2>&1 && break; sleep 0.1; done
fi
xdpyinfo -display :97 >/dev/null 2>&1 || { echo "FAIL: could not hold :97 for the test"; exit 1; }

fail=0
run() { (unset DISPLAY; cd "$scratch/tree" && PATH="$1:$PATH" VELORA_SKIP_SANITIZERS=1 HOME="$scratch/home" \
         timeout 60 bash tools/run-tests.sh >"$scratch/out" 2>&1); }

run "$scratch/bin"
status=$?
got=$(head -n 1 "$scratch/display" 2>/dev/null)
[ $status -eq 0 ] || { echo "FAIL: run-tests.sh exits with $status:"; cat "$scratch/out"; fail=1; }
[ -n "$got" ] && [ "$got" != ":97" ] || { echo "FAIL: the tests ran on display '$got', not on a free one"; fail=1; }
grep -q answers "$scratch/display" 2>/dev/null || { echo "FAIL: no X server answered on $got during the tests"; fail=1; }
if [ -n "$got" ] && [ "$got" != ":97" ]; then
  for _ in $(seq 50); do xdpyinfo -display "$got" >/dev/null 2>&1 || break; sleep 0.1; done
  xdpyinfo -display "$got" >/dev/null 2>&1 && { echo "FAIL: the X server on $got still runs after run-tests.sh ended"; fail=1; }
fi

rm -f "$scratch/display"
run "$scratch/failing-xvfb:$scratch/bin"
status=$?
[ $status -ne 0 ] || { echo "FAIL: run-tests.sh went on without an X server"; fail=1; }
[ ! -e "$scratch/display" ] || { echo "FAIL: the tests ran without an X server"; fail=1; }
grep -qi "x server" "$scratch/out" || { echo "FAIL: no message says why run-tests.sh stopped:"; cat "$scratch/out"; fail=1; }

[ $fail -eq 0 ] && echo "PASS: run-tests.sh takes a free display, and stops with a message when none starts"
exit $fail
