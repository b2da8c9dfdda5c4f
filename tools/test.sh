#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole suite
# in the normal build, the bad-input tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency stress tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase's wall-clock and CPU time (user+system of everything it ran), printed
# as it ends and once more as a table at the end, so that anyone sees where the
# time goes.
PHASE_TABLE=""
phase() {
  local name="$1" tf rc=0 wall user sys TIMEFORMAT="%R %U %S"
  shift
  tf=$(mktemp)
  exec 3>&2
  { time "$@" 2>&3; } 2>"$tf" || rc=$?
  exec 3>&-
  read -r wall user sys <"$tf" || true
  rm -f "$tf"
  local line
  line=$(awk -v n="$name" -v w="${wall:-0}" -v u="${user:-0}" -v s="${sys:-0}" \
    'BEGIN { printf "%-15s %6.0f s wall %7.0f s CPU", n, w, u + s }')
  echo "test.sh: $line" >&2
  PHASE_TABLE="$PHASE_TABLE$line"$'\n'
  return $rc
}
print_phases() {
  [ -n "$PHASE_TABLE" ] && printf 'test.sh: phase times\n%s' "$PHASE_TABLE"
  return 0
}
trap print_phases EXIT

phase setup bash tools/setup.sh

JOBS=$(nproc)
# Let ccache share objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export QT_QPA_PLATFORM=offscreen

# Test binaries that hold bad-input tests (label "asan") and stress tests (label "tsan").
# One line per area, so that areas added side by side merge cleanly.
ASAN_TARGETS="test_foundation_archive"
# -- asan: audio input
ASAN_TARGETS="$ASAN_TARGETS test_wave_pool"
ASAN_TARGETS="$ASAN_TARGETS test_wave_audio"
ASAN_TARGETS="$ASAN_TARGETS test_platform_wmf"
# -- asan: spectrum
ASAN_TARGETS="$ASAN_TARGETS test_wave_spectrum"
# -- asan: music types and recognition
ASAN_TARGETS="$ASAN_TARGETS test_wave_carpet"
ASAN_TARGETS="$ASAN_TARGETS test_wave_beattab"
ASAN_TARGETS="$ASAN_TARGETS test_wave_musictypes"
ASAN_TARGETS="$ASAN_TARGETS test_recog_settings test_recog_instrnet test_recog_tonearea"
ASAN_TARGETS="$ASAN_TARGETS test_wave_quantize"
ASAN_TARGETS="$ASAN_TARGETS test_wave_chords test_document_quantvoices"
ASAN_TARGETS="$ASAN_TARGETS test_recog_notes"
# -- asan: the recognition view and its lane table (pitches outside the rows, lookups outside the table)
ASAN_TARGETS="$ASAN_TARGETS test_gui_recogview"
# -- asan: helper widget library (NaN and infinite slider values, deleted bound controls)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_sliders test_vltHelper_tips test_vltHelper_datasync"
# -- asan: rubric base, action and tool buttons, switch (deleted actions, missing rows, zero-height check boxes)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_buttons"
# -- asan: note name tables, piano keyboard (pitches and sizes outside their ranges)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_notelib test_vltHelper_claviature"
# -- asan: clef icons, symbol painter, staff preview, clef editor (damaged clef bytes, codes without glyphs)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_clefs"
# -- asan: tone table, selection, export settings
ASAN_TARGETS="$ASAN_TARGETS test_document_tonetable test_document_selection test_document_exportsettings"
# -- asan: start-up, settings and the single-instance channel
ASAN_TARGETS="$ASAN_TARGETS test_foundation_appstatics test_vltHelper_singleapp test_gui_app"
# -- asan: main window and new-project dialogs (damaged stored geometry, sections beyond the 32-bit
# sample range, empty recordings)
ASAN_TARGETS="$ASAN_TARGETS test_gui_newproject test_gui_mainwindow"
# -- asan: icons and style sheet (damaged icon files, truncated icon streams, broken sheets)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_icons test_gui_style"
# -- asan: score library, voice table
ASAN_TARGETS="$ASAN_TARGETS test_platform_stavira test_document_voicetable"
# -- asan: sound playback
ASAN_TARGETS="$ASAN_TARGETS test_sound_synth test_sound_scheduler"
# -- asan: sound manager (a voice beyond the tone table, damaged settings and mix archives)
ASAN_TARGETS="$ASAN_TARGETS test_sound_config test_sound_manager"
# -- asan: sound module
ASAN_TARGETS="$ASAN_TARGETS test_platform_vlttune test_sound_bridge"
# -- asan: score layout, pages, PDF and the page view (bad paper, margins, indices)
ASAN_TARGETS="$ASAN_TARGETS test_platform_staviralayout"
# -- asan: documents, project creation from a recording
ASAN_TARGETS="$ASAN_TARGETS test_document_docs test_document_create"
# -- asan: project file
ASAN_TARGETS="$ASAN_TARGETS test_document_project"
# -- asan: score export
ASAN_TARGETS="$ASAN_TARGETS test_document_export"
# -- asan: GUI shell, opening damaged and foreign files, stored recent files
ASAN_TARGETS="$ASAN_TARGETS test_gui_docmanager"
# -- asan: undo, history and the edit facade (selections and rasters from damaged projects)
ASAN_TARGETS="$ASAN_TARGETS test_document_undo_badinput"
# -- asan: export dialog and page preview (extreme paper, failing targets)
ASAN_TARGETS="$ASAN_TARGETS test_gui_exportdlg"
# -- asan: research data sets (damaged dumps, note files and label files, lying counts)
ASAN_TARGETS="$ASAN_TARGETS test_document_research"
# -- asan: split document area (panes and windows gone before their queued calls, foreign drags)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_splitmdi"
# -- asan: settings dialog (damaged stored page, vanished and doubled devices)
ASAN_TARGETS="$ASAN_TARGETS test_gui_config"
# -- asan: view objects and view state records (cut and lying records, drags outliving their manager)
ASAN_TARGETS="$ASAN_TARGETS test_gui_views"
# -- asan: news feed and file list (truncated and foreign feeds, lying lengths, endless bodies, redirect loops)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_news"
# -- asan: command channel (lengths beyond the cap, lying counts, nested and foreign values, lost and hanging peers)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_ipc"
# -- asan: help viewer launcher, help and program managers (help links that would chain viewer
# commands, a "vltUpdater" that is no plug-in or has another interface)
ASAN_TARGETS="$ASAN_TARGETS test_vltHelper_qtassistant test_gui_helpprg"
# -- asan: files handed to the running program one after another (damaged projects, hand-overs while
# a box or the new-project dialog is open, quitting afterwards)
ASAN_TARGETS="$ASAN_TARGETS test_gui_handover"
# -- asan: axis scales, scroll-zoom bar and content widgets (NaN and infinite values, wheel deltas of any size,
#    zero-size widgets)
ASAN_TARGETS="$ASAN_TARGETS test_gui_scales test_gui_scrollzoom"
TSAN_TARGETS=""
# -- tsan: sound manager (callbacks on the audio threads while the document is edited)
TSAN_TARGETS="$TSAN_TARGETS test_sound_manager_threads"
# -- tsan: progress and parallel loop
TSAN_TARGETS="$TSAN_TARGETS test_foundation_parallel_stress"
# -- tsan: spectrum
TSAN_TARGETS="$TSAN_TARGETS test_wave_fft_threads test_wave_speccalc_threads"
# -- tsan: recognition
TSAN_TARGETS="$TSAN_TARGETS test_document_notes_threads"
TSAN_TARGETS="$TSAN_TARGETS test_document_road_threads"
TSAN_TARGETS="$TSAN_TARGETS test_recog_tonearea_threads"
TSAN_TARGETS="$TSAN_TARGETS test_wave_beats_threads"
TSAN_TARGETS="$TSAN_TARGETS test_wave_envcache"
# -- tsan: sound playback
TSAN_TARGETS="$TSAN_TARGETS test_sound_output"
# -- tsan: sound module
TSAN_TARGETS="$TSAN_TARGETS test_platform_vlttune_threads"
# -- tsan: finishing run
TSAN_TARGETS="$TSAN_TARGETS test_document_finishing"
# -- tsan: edits and undo while the playback reads
TSAN_TARGETS="$TSAN_TARGETS test_document_undo_threads"

# CI's builds carry line tables only as debug information and link with lld, which
# makes the many test binaries markedly cheaper to build (docs/development.md). A
# build folder configured by hand keeps full information and the default linker.
# The precompiled headers (-DMARISCO_PCH=ON) are not switched on here until a whole
# build with them has been seen through.
CI_OPTS=(-DMARISCO_DEBUG_INFO=lines -DMARISCO_LINKER=lld)

phase configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${CI_OPTS[@]}" >/dev/null
phase build cmake --build build -j "$JOBS"
phase test ctest --test-dir build -j "$JOBS" --output-on-failure --timeout 900

if [ -n "$ASAN_TARGETS" ]; then
  phase asan-configure cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARISCO_SANITIZE=address \
    -DMARISCO_BUILD_BENCH=OFF "${CI_OPTS[@]}" >/dev/null
  # Qt's platform plugin keeps a few allocations until exit; leaks are not what these runs look for.
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
  # shellcheck disable=SC2086
  phase asan-build cmake --build build-asan -j "$JOBS" --target $ASAN_TARGETS
  phase asan-test ctest --test-dir build-asan -j "$JOBS" -L asan --output-on-failure --timeout 900
fi
if [ -n "$TSAN_TARGETS" ]; then
  phase tsan-configure cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARISCO_SANITIZE=thread \
    -DMARISCO_BUILD_BENCH=OFF "${CI_OPTS[@]}" >/dev/null
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp"
  # shellcheck disable=SC2086
  phase tsan-build cmake --build build-tsan -j "$JOBS" --target $TSAN_TARGETS
  phase tsan-test ctest --test-dir build-tsan -j "$JOBS" -L tsan --output-on-failure --timeout 900
fi
echo "all test runs passed"
