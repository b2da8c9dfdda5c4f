#!/usr/bin/env bash
# Installs what is missing, builds the program and runs its main job: the analysis
# of a recording. Without an argument it analyses an example it generates itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target marisco-analyze

REC="${1:-}"
if [ -z "$REC" ]; then
  mkdir -p build/examples
  REC=build/examples/example.wav
  if [ ! -f "$REC" ]; then
    # A plucked C3 for a second, then C4 D4 E4 F4 G4, half a second each.
    sox -n -r 44100 -b 16 -c 1 build/examples/n0.wav synth 1.0 pluck C3
    parts=(build/examples/n0.wav)
    for n in C4 D4 E4 F4 G4; do
      sox -n -r 44100 -b 16 -c 1 "build/examples/$n.wav" synth 0.5 pluck "$n"
      parts+=("build/examples/$n.wav")
    done
    sox "${parts[@]}" "$REC"
  fi
  shift || true
else
  shift
fi
OUT="$PWD/build/examples/$(basename "${REC%.*}")"
# The recording becomes a project, saved, with its score as MusicXML; the saved
# project is then opened again and its score written as PDF.
build/bin/marisco-analyze "$@" --quantised "$OUT.quantised.txt" --save "$OUT.vltmr" \
  --export "$OUT.musicxml" "$REC"
build/bin/marisco-analyze --export "$OUT.pdf" "$OUT.vltmr" >/dev/null
echo "written elements (voice, start, duration, notes, flags):"
cat "$OUT.quantised.txt"
echo "project $OUT.vltmr, MusicXML $OUT.musicxml, PDF $OUT.pdf"
