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
    # A short melody of plucked tones: C4 E4 G4 C5, half a second each.
    sox -n -r 44100 -b 16 -c 1 build/examples/n1.wav synth 0.5 pluck C4
    sox -n -r 44100 -b 16 -c 1 build/examples/n2.wav synth 0.5 pluck E4
    sox -n -r 44100 -b 16 -c 1 build/examples/n3.wav synth 0.5 pluck G4
    sox -n -r 44100 -b 16 -c 1 build/examples/n4.wav synth 0.5 pluck C5
    sox build/examples/n1.wav build/examples/n2.wav build/examples/n3.wav build/examples/n4.wav "$REC"
  fi
  shift || true
else
  shift
fi
exec build/bin/marisco-analyze "$@" "$REC"
