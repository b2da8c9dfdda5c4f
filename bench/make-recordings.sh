#!/usr/bin/env bash
# Makes the recordings that the whole-road timings use (not run by the tests):
#   road180.wav  180 s stereo, 44.1 kHz: plucked melody in eighths on the left,
#                chords and bass in halves on the right, I-vi-IV-V in C at 120 bpm.
# Usage: bash bench/make-recordings.sh [FOLDER]   (default build/bench)
set -euo pipefail
out="${1:-build/bench}"
mkdir -p "$out"

# MIDI pitch to Hz.
hz() { awk -v p="$1" 'BEGIN { printf "%.3f", 440 * 2 ^ ((p - 69) / 12) }'; }

roots=(48 45 41 43)           # C A F G
thirds=(4 3 4 4)
melody=(12 16 19 24 19 16 14 12)
left=()
right=()
for bar in $(seq 0 89); do
  c=$((bar % 4))
  r=${roots[$c]}
  t=${thirds[$c]}
  for i in 0 1 2 3 4 5 6 7; do
    step=${melody[$(((i + bar) % 8))]}
    # Chord tones above the root: the melody's steps folded onto the chord.
    case $step in 16) step=$((12 + t)) ;; 14) step=$((12 + t + 3)) ;; esac
    left+=(synth 0.25 pluck "$(hz $((r + 12 + step)))" :)
  done
  for h in 0 1; do
    right+=(synth 1.0 pluck "$(hz $((r - 12 * h)))" pluck "$(hz $((r + 12 + t)))" pluck "$(hz $((r + 19)))" :)
  done
done
unset 'left[${#left[@]}-1]' 'right[${#right[@]}-1]'
sox -n -r 44100 -b 16 -c 1 "$out/left.wav" "${left[@]}"
sox -n -r 44100 -b 16 -c 1 "$out/right.wav" "${right[@]}"
sox -M "$out/left.wav" "$out/right.wav" "$out/road180.wav" norm -3
rm -f "$out/left.wav" "$out/right.wav"
soxi "$out/road180.wav" | grep -E "Channels|Duration"
