#!/usr/bin/env bash
# Makes the pictures of docs/images from the program's own widgets, offscreen:
#   bash tools/make-doc-images.sh
# It builds marisco-probe when needed (the build folder is build/).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target marisco-probe >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
QT_QPA_PLATFORM=offscreen build/bin/marisco-probe mainwindow "$tmp" >/dev/null
mkdir -p docs/images
cp "$tmp/mainwindow.png" docs/images/mainwindow.png
echo "docs/images/mainwindow.png"
