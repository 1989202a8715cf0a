#!/usr/bin/env bash
# Developer build into build-<name>/ (one folder per developer so parallel builds never collide).
# usage: tools/dev/build.sh <name> [ninja targets...] [-- extra cmake args]
set -euo pipefail
usage="usage: tools/dev/build.sh <name> [ninja targets...] [-- extra cmake args]
Builds into build-<name>/ with ccache and a scratch HOME inside that folder."
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  ""|-*) [ -n "${1:-}" ] && echo "unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/../.."
name=$1
shift
targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
dir="build-$name"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_DEPEND=1 CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime,pch_defines
export HOME="$PWD/$dir/home" XDG_DOCUMENTS_DIR="$PWD/$dir/home/Documents"
mkdir -p "$HOME"
if [ ! -f "$dir/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
fi
cmake --build "$dir" -- "${targets[@]}"
