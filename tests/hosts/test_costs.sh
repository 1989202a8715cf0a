#!/usr/bin/env bash
# tests/TestCosts.cmake reaches every test it names: in the build folder each entry's test carries the entry's cost
# (a parameterised test under CTest's longer name, "  # GetParam() = ..."), and the configure of a checkout whose
# list names a test the sources lack, or a parameterised test without its prefix and value, stops naming both.
# usage: test_costs.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: test_costs.sh SOURCE_DIR BUILD_DIR"; exit 2; }
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0

ctest --test-dir "$build_dir" --show-only=json-v1 >"$scratch/tests.json" 2>"$scratch/ctest.err" \
  || { echo "FAIL: ctest cannot list the tests:"; cat "$scratch/ctest.err"; exit 1; }
python3 - "$source_dir/tests/TestCosts.cmake" "$scratch/tests.json" <<'PY' || fail=1
import json, re, sys
entries = re.findall(r"^\s+([A-Za-z0-9_/.]+):(\d+)\s*$", open(sys.argv[1]).read(), re.M)
costs = {}
for test in json.load(open(sys.argv[2]))["tests"]:
    for p in test.get("properties", []):
        if p["name"] == "COST":
            costs[test["name"]] = float(p["value"])
missing = 0
for name, seconds in entries:
    found = [c for n, c in costs.items() if n == name or n.startswith(name + "  # GetParam() = ")]
    if found != [float(seconds)]:
        print(f"FAIL: {name} carries no cost of {seconds} s in CTest (found {found})")
        missing += 1
print(f"{len(entries) - missing} of {len(entries)} entries reach their test")
sys.exit(1 if missing or len(entries) < 10 else 0)
PY

# A checkout whose list names what no test is: the configure stops and says which entries.
mkdir "$scratch/tree"
(cd "$source_dir" && tar cf - --exclude='./build*' --exclude=./.git --exclude=./docs .) | tar xf - -C "$scratch/tree"
sed -i 's|^set(velora_test_costs$|&\n    NoSuchSuite.NoSuchTest:4\n    ReportedTail.CoversTheFallOf90dBOnTheLongestSettings:5|' "$scratch/tree/tests/TestCosts.cmake"
if cmake -S "$scratch/tree" -B "$scratch/build" -DVELORA_BUILD_PLUGIN=OFF -DVELORA_BUILD_BENCH=OFF \
     >"$scratch/configure.out" 2>&1; then
  echo "FAIL: the configure went on with entries that name no test"; fail=1
fi
for entry in NoSuchSuite.NoSuchTest ReportedTail.CoversTheFallOf90dBOnTheLongestSettings; do
  grep -q "$entry" "$scratch/configure.out" || { echo "FAIL: the configure does not name $entry"; fail=1; }
done

[ $fail -eq 0 ] && echo "PASS: every cost reaches its test, and the configure stops at one that names none"
exit $fail
