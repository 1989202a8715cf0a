#!/usr/bin/env bash
# Builds everything (plug-in formats, render tool, tests, benchmarks) into build/ and runs the whole test suite.
# The same script runs in CI and on a developer's machine. After tools/build-and-render.sh it finds build/ up to date.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build and test jobs (default: every core).
set -euo pipefail
usage="usage: tools/run-tests.sh   (no options)
Builds everything into build/ and runs the whole test suite: the normal pass, then the ASan+UBSan pass with the fuzz
targets (build-asan/) and the ThreadSanitizer pass (build-tsan/). VELORA_SKIP_SANITIZERS=1 runs the normal pass only;
CMAKE_BUILD_PARALLEL_LEVEL limits the build and test jobs."
case "${1:-}" in
  "") ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
root=$PWD
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# ccache keeps rebuilds cheap; it must keep its real folder even though tests run with a scratch HOME.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Depend mode and the sloppiness for precompiled headers as in tools/build-and-render.sh.
export CCACHE_DEPEND=1 CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime,pch_defines
# Neither the build (the LV2 manifest step runs the processor) nor the tests may write into the real home folder.
export HOME="$root/build/home" XDG_DOCUMENTS_DIR="$root/build/home/Documents"
mkdir -p "$HOME"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j "$jobs"

# Windows and the standalone need a display: a private X server on a free display, started only when none is there.
# Without one the window tests would run on whatever server holds a display, and fail when it goes away.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  source tools/dev/private_display.sh
  start_private_display || { echo "run-tests.sh: the window tests need an X server and none started" >&2; exit 1; }
fi

ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

# Second pass: the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer (clang), plus the fuzz targets
# for every parser of outside input, each for a short fixed time. VELORA_SKIP_SANITIZERS=1 skips it for quick local runs.
if [ "${VELORA_SKIP_SANITIZERS:-0}" != "1" ] && command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVELORA_SANITIZE=ON -DVELORA_FUZZ=ON -DVELORA_BUILD_BENCH=OFF \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  # Only the test and fuzz executables: plug-in bundles built with the sanitizers could only be loaded by an
  # instrumented host, and the host checks already ran in the first pass.
  cmake --build build-asan -j "$jobs" --target velora_tests
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp
  export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 -E '^(RenderTool|Hosts)\.'
fi

# Third pass: the render thread against message-thread and host-thread work under ThreadSanitizer.
if [ "${VELORA_SKIP_SANITIZERS:-0}" != "1" ] && command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
        -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
        -DVELORA_BUILD_BENCH=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build build-tsan -j "$jobs" --target test_reliability
  TSAN_OPTIONS=halt_on_error=1:report_signal_unsafe=0 VELORA_SOURCE_DIR="$root" build-tsan/test_reliability
fi
