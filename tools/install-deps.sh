#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the render tool need.
set -euo pipefail
usage="usage: tools/install-deps.sh   (no options)
Installs every Debian package the build, the tests and the render tool need (with sudo unless run as root)."
case "${1:-}" in
  "") ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config python3 \
  juce-modules-source juce-tools \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev \
  libxcomposite-dev libxext-dev libgl-dev libpng-dev libjpeg-dev libcurl4-openssl-dev \
  fonts-dejavu-core fonts-vlgothic lv2-dev lilv-utils xvfb x11-utils xauth sox jalv jackd2 ardour clang libclang-rt-14-dev \
  >/dev/null
