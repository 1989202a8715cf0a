#!/usr/bin/env bash
# One command from a fresh clone: installs the reference reverbs (Debian packages), builds the render tool, the
# plug-in and the micro benchmarks into build-bench/, and runs the whole-plug-in comparison, which writes
# bench/RESULTS.md. Extra arguments go to compare_reverbs.py (e.g. --quick, --runs 3).
set -euo pipefail
usage="usage: bench/run.sh [--quick] [--rounds N] [--series N] [--seconds S] [--core N] [--no-instructions] [--out FILE]
Builds into build-bench/ and runs the whole-plug-in comparison (bench/compare_reverbs.py, which takes the options):
renders pinned to one core in alternating rounds, two series, writing bench/RESULTS.md unless --out names another file."
# The options are checked before the build starts, so a mistyped one costs nothing.
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) echo "$usage"; exit 0 ;;
    --quick|--no-instructions) shift ;;
    --rounds|--series|--seconds|--core|--out)
      [ $# -ge 2 ] || { echo "$1 needs a value" >&2; echo "$usage" >&2; exit 2; }
      shift 2 ;;
    *) echo "unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
set -- "${args[@]+"${args[@]}"}"
cd "$(dirname "$0")/.."
if ! dpkg -s dragonfly-reverb-lv2 calf-plugins guitarix-lv2 >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y dragonfly-reverb-lv2 calf-plugins guitarix-lv2
fi
tools/dev/build.sh bench velora_render VeloraReverb_VST3 velora_bench
export HOME="$PWD/build-bench/home" XDG_DOCUMENTS_DIR="$PWD/build-bench/home/Documents"
python3 bench/compare_reverbs.py --build build-bench "$@"
