#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on a recording
# (without an argument, the program's first example recording). Where no
# display can be reached, the analysis tool analyses the recording instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

REC="${1:-$PWD/build/bin/examples/spring.mp3}"
[ $# -gt 0 ] && shift

# The desktop program's own test for a display.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  cmake --build build -j "$(nproc)" --target marisco
  exec build/bin/marisco "$REC"
fi

echo "marisco: the desktop program needs a display; analysing $REC with marisco-analyze instead" >&2
cmake --build build -j "$(nproc)" --target marisco-analyze
mkdir -p build/examples
OUT="$PWD/build/examples/$(basename "${REC%.*}")"
# The recording becomes a project, saved, with its score as MusicXML; the saved
# project is then opened again and its score written as PDF.
build/bin/marisco-analyze "$@" --quantised "$OUT.quantised.txt" --save "$OUT.vltmr" \
  --export "$OUT.musicxml" "$REC"
build/bin/marisco-analyze --export "$OUT.pdf" "$OUT.vltmr" >/dev/null
echo "written elements (voice, start, duration, notes, flags):"
cat "$OUT.quantised.txt"
echo "project $OUT.vltmr, MusicXML $OUT.musicxml, PDF $OUT.pdf"
