#!/usr/bin/env bash
# The playing CPU: marisco-analyze --play on the 180 s piano recording with the
# notes (mixer 50) and the metronome, as the program plays it; prints the
# process CPU seconds per second played (goal: under 0.1 of one core). The run
# takes the playing time (about three minutes) after the analysis.
# Usage: bash bench/play-cpu.sh [TOOL] [RECORDING]
#   TOOL defaults to build/bin/marisco-analyze, RECORDING to build/bench/piano180.wav
#   (made by bench/make-recordings.sh).
set -euo pipefail
tool="${1:-build/bin/marisco-analyze}"
rec="${2:-build/bench/piano180.wav}"
[ -f "$rec" ] || { echo "no $rec: run bash bench/make-recordings.sh first" >&2; exit 2; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$tool" --json --play "$out/p" --sound-settings mixer=50 --sound-settings metronome=1 \
  "$rec" >"$out/run.json"
python3 - "$out/run.json" <<'EOF'
import json, sys
p = json.load(open(sys.argv[1]))["play"]
played = p["lastCursorSec"] - p["startSec"]
print("played %.1f s, CPU %.2f s: %.3f of one core; %d notes, finished %s"
      % (played, p["cpuSec"], p["cpuSec"] / played, p["noteOns"], p["finished"]))
EOF
