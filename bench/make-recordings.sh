#!/usr/bin/env bash
# Makes the recordings that the whole-road timings use (not run by the tests):
#   road180.wav  180 s stereo, 44.1 kHz: plucked melody in eighths on the left,
#                chords and bass in halves on the right, I-vi-IV-V in C at 120 bpm.
#   piano180.wav 180 s of piano rendered with FluidSynth (reverb and chorus off):
#                melody in eighths over bass and chords, I-vi-IV-V in C at 100 bpm.
# Usage: bash bench/make-recordings.sh [FOLDER]   (default build/bench)
set -euo pipefail
# sox runs in repeatable mode (-R): its plucks start from seeded noise, so the
# recordings are the same every time.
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
sox -R -n -r 44100 -b 16 -c 1 "$out/left.wav" "${left[@]}"
sox -R -n -r 44100 -b 16 -c 1 "$out/right.wav" "${right[@]}"
sox -M "$out/left.wav" "$out/right.wav" "$out/road180.wav" norm -3
rm -f "$out/left.wav" "$out/right.wav"
soxi "$out/road180.wav" | grep -E "Channels|Duration"

# A format-0 MIDI file at 480 ticks per quarter, written byte by byte.
vlq() {
  local v=$1 out
  out=$(printf '\\x%02x' $((v & 0x7f)))
  v=$((v >> 7))
  while ((v > 0)); do
    out=$(printf '\\x%02x' $(((v & 0x7f) | 0x80)))$out
    v=$((v >> 7))
  done
  printf "$out"
}
events="$out/piano.events"
: >"$events"
note() { # start tick, length in ticks, pitch, velocity
  echo "$1 1 $3 $4" >>"$events"
  echo "$(($1 + $2)) 0 $3 0" >>"$events"
}
for bar in $(seq 0 74); do
  c=$((bar % 4))
  r=$((${roots[$c]} + 12))
  t=${thirds[$c]}
  b=$((bar * 1920))
  note $b 900 $((r - 12)) 70
  note $((b + 960)) 900 $((r - 12)) 65
  for q in 1 3; do
    for iv in 0 $t 7; do note $((b + q * 480)) 400 $((r + iv)) 55; done
  done
  for i in 0 1 2 3 4 5 6 7; do
    step=${melody[$(((i + bar) % 8))]}
    case $step in 16) step=$((12 + t)) ;; 14) step=$((12 + t + 3)) ;; esac
    note $((b + i * 240)) 220 $((r + 12 + step)) $((i % 2 ? 75 : 95))
  done
done
track="$out/piano.track"
{
  printf '\x00\xff\x51\x03\x09\x27\xc0'   # 600000 us per quarter: 100 bpm
  printf '\x00\xc0\x00'                     # piano
  last=0
  # Note ends before note starts at one tick, so a repeated pitch is struck again.
  sort -n -k1,1 -k2,2 "$events" | while read -r tick on pitch vel; do
    vlq $((tick - last))
    last=$tick
    if [ "$on" = 1 ]; then printf "\\x90\\x$(printf %02x "$pitch")\\x$(printf %02x "$vel")"
    else printf "\\x80\\x$(printf %02x "$pitch")\\x00"; fi
  done
  printf '\x00\xff\x2f\x00'
} >"$track"
len=$(stat -c %s "$track")
{
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0'
  printf 'MTrk'
  printf "\\x$(printf %02x $((len >> 24 & 255)))\\x$(printf %02x $((len >> 16 & 255)))"
  printf "\\x$(printf %02x $((len >> 8 & 255)))\\x$(printf %02x $((len & 255)))"
  cat "$track"
} >"$out/piano180.mid"
rm -f "$events" "$track"
fluidsynth -ni -q -R 0 -C 0 -g 0.5 -r 44100 -F "$out/piano180.wav" /usr/share/sounds/sf2/FluidR3_GM.sf2 \
  "$out/piano180.mid"
sox "$out/piano180.wav" "$out/piano180-cut.wav" trim 0 180
mv "$out/piano180-cut.wav" "$out/piano180.wav"
soxi "$out/piano180.wav" | grep -E "Channels|Duration"
