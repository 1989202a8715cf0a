#!/usr/bin/env bash
# The main job on a fresh machine: installs dependencies, builds every format, installs the VST3 and LV2 bundles into
# ~/.vst3 and ~/.lv2, and renders the demo signal through factory preset 0 ("Velora Hall") into velora-hall-demo.wav.
set -euo pipefail
usage="usage: tools/build-and-render.sh   (no options)
Installs the dependencies, builds every format, installs the VST3 and LV2 bundles into ~/.vst3 and ~/.lv2 and renders
the demo signal through factory preset 0 into velora-hall-demo.wav."
case "${1:-}" in
  "") ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
root=$PWD
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
bash tools/install-deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Depend mode takes the headers from the compiler's dependency list instead of running the preprocessor once more per
# file; the sloppiness lets it cache files built on a precompiled header.
export CCACHE_DEPEND=1 CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime,pch_defines
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
# The LV2 manifest step runs the processor, which writes its preset library: keep that out of the real home folder.
HOME="$root/build/home" XDG_DOCUMENTS_DIR="$root/build/home/Documents" cmake --build build -j "$jobs"

artefacts=build/VeloraReverb_artefacts/Release
mkdir -p ~/.vst3 ~/.lv2
rm -rf ~/.vst3/"Velora Reverb.vst3" ~/.lv2/"Velora Reverb.lv2"
cp -r "$artefacts/VST3/Velora Reverb.vst3" ~/.vst3/
cp -r "$artefacts/LV2/Velora Reverb.lv2" ~/.lv2/

# The render tool is built under build/tools/ (its CMake folder).
render=build/tools/velora_render_artefacts/Release/velora_render
[ -x "$render" ] || { echo "error: the build did not produce $render" >&2; exit 1; }
"$render" --plugin ~/.vst3/"Velora Reverb.vst3" --program 0 --noise demo --seconds 4 --tail 4 --out velora-hall-demo.wav
echo "wrote $root/velora-hall-demo.wav"
