#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for SECONDS (default 60),
# as many at a time as FUZZ_JOBS says (default: the machine's cores; the build uses as
# many jobs). Not part of CI.
#   bash tools/fuzz.sh [SECONDS] [TARGET...]      TARGET: wave mp3 wma wpool spec carpet
#                                                 tonearea beattab settings archive research
#                                                 news store (default all)
# Seeds come from the program's own writers (fuzz_seeds) and from sox, lame and
# ffmpeg; the corpus grows in build-fuzz/corpus/<target> from run to run. A crash,
# a hang (30 s), a leak or an allocation over 1 GB is a finding: its input lands in
# build-fuzz/findings, the log in build-fuzz/logs, and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

SECONDS_PER_TARGET="${1:-60}"
shift || true
ALL=(wave mp3 wma wpool spec carpet tonearea beattab settings archive research news store)
TARGETS=("${@:-${ALL[@]}}")
JOBS="${FUZZ_JOBS:-$(nproc)}"

if ! command -v clang++ >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends clang
fi

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMARISCO_FUZZ=ON -DMARISCO_BUILD_TESTS=OFF -DMARISCO_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$JOBS" --target fuzz_all

OUT="$PWD/build-fuzz"
mkdir -p "$OUT/findings" "$OUT/logs" "$OUT/tmp"
export TMPDIR="$OUT/tmp" QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Seeds: made once; delete build-fuzz/seeds to make them again.
if [ ! -d "$OUT/seeds" ]; then
  s="$OUT/seeds.new"
  rm -rf "$s"
  mkdir -p "$s/wave" "$s/mp3" "$s/wma" "$s/src"
  "$OUT/bin/fuzz_seeds" "$s"
  sox -R -n -r 8000 -c 1 -b 8 "$s/wave/mono8.wav" synth 0.05 sine 440
  sox -R -n -r 11025 -c 2 -b 16 "$s/wave/stereo16.wav" synth 0.05 sine 440 sine 660
  sox -R -n -r 8000 -c 1 -e floating-point -b 32 "$s/wave/float.wav" synth 0.05 sine 440
  sox -R -n -r 8000 -c 1 -b 16 "$s/src/m8k.wav" synth 0.3 sine 440
  sox -R -n -r 44100 -c 2 -b 16 "$s/src/s44k.wav" synth 0.1 sine 440 sine 660
  lame --quiet -b 8 "$s/src/m8k.wav" "$s/mp3/mono8k.mp3"
  lame --quiet -b 32 "$s/src/s44k.wav" "$s/mp3/stereo44k.mp3"
  ff() { ffmpeg -loglevel error -y "$@"; }
  ff -f lavfi -i "sine=duration=0.2:sample_rate=8000" -c:a wmav2 -b:a 32k "$s/wma/mono.wma"
  ff -i "$s/src/s44k.wav" -c:a wmav1 -b:a 32k "$s/wma/stereo.wma"
  ff -f lavfi -i "sine=duration=0.1:sample_rate=8000" -c:a pcm_s16le -f asf "$s/wma/pcm.asf"
  ff -f lavfi -i "sine=duration=0.2:sample_rate=8000" -ac 2 -c:a libmp3lame -b:a 16k "$s/src/st.mp3"
  ff -f lavfi -i "sine=duration=0.2:sample_rate=8000" -ac 1 -c:a libmp3lame -b:a 8k "$s/src/mo.mp3"
  ff -i "concat:$s/src/st.mp3|$s/src/mo.mp3" -c:a copy -f asf "$s/wma/changing.wma"
  cp "$s/wave/mono8.wav" "$s/wma/wave.wma"
  rm -rf "$s/src"
  mv "$s" "$OUT/seeds"
fi

# One target's run; its exit code lands beside its log.
run_target() {
  local t="$1" rc=0
  # Seed folders made before a target joined stay empty.
  mkdir -p "$OUT/corpus/$t" "$OUT/seeds/$t"
  "$OUT/bin/fuzz_$t" -max_total_time="$SECONDS_PER_TARGET" -timeout=30 -report_slow_units=30 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$OUT/findings/fuzz_$t-" \
    "$OUT/corpus/$t" "$OUT/seeds/$t" >"$OUT/logs/fuzz_$t.log" 2>&1 || rc=$?
  echo "$rc" >"$OUT/logs/fuzz_$t.rc"
}

for t in "${TARGETS[@]}"; do
  [ -x "$OUT/bin/fuzz_$t" ] || { echo "fuzz: no target fuzz_$t" >&2; exit 2; }
done
for t in "${TARGETS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  echo "fuzz: fuzz_$t for ${SECONDS_PER_TARGET} s"
  rm -f "$OUT/logs/fuzz_$t.rc"
  run_target "$t" &
done
wait

failed=0

printf '%-14s %12s %8s %8s %8s  %s\n' target executions seconds edges corpus result
for t in "${TARGETS[@]}"; do
  log="$OUT/logs/fuzz_$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  secs=$(grep -o '^Done [0-9]* runs in [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  edges=$(grep -o ' cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  corpus=$(find "$OUT/corpus/$t" -type f | wc -l)
  if [ "$(cat "$OUT/logs/fuzz_$t.rc" 2>/dev/null)" != 0 ] ||
    grep -q -E '^==[0-9]+==ERROR|^SUMMARY: |runtime error' "$log"; then
    result="FINDING (see $log)"
    failed=1
  else
    result="ok"
  fi
  printf '%-14s %12s %8s %8s %8s  %s\n' "fuzz_$t" "$execs" "$secs" "$edges" "$corpus" "$result"
done
exit "$failed"
