#!/usr/bin/env bash
# One command from a fresh clone: installs the reference reverbs (Debian packages), builds the render tool, the
# plug-in and the micro benchmarks into build-bench/, and runs the whole-plug-in comparison, which writes
# bench/RESULTS.md. Extra arguments go to compare_reverbs.py (e.g. --quick, --runs 3).
set -euo pipefail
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
