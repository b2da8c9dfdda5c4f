// Score layout, PDF and the page preview on the piano piece of
// bench/make-recordings.sh as a score export builds it: 75 bars of 4/4 on a
// piano's two staves, the melody in eighths over bass notes and three-note
// chords in quarters, a uniform tempo, optimal fill on A4 with title, page and
// bar numbers.
//   scoreBuiltAndLaidOut  template, chords, tempo, division and page layout
//   scorePdfWritten       the laid-out score written as a PDF file
//   previewFirstPage      a preview (one column, zoomed to the page width of a
//                         1000-pixel viewport) shows the score and draws page 1,
//                         engraving its systems
//   previewPageRepainted  the same page painted again from the engraved systems
// Counters: pages, systems.
#include "BenchCoreApp.h"
#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraPages.h"
#include "StaviraView.h"
#include "kernel/recogDoc/RecogExport.h"
#include "kernel/recogDoc/RecogExportSettings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cfloat>

namespace {

ScoreChord chord(int step, std::initializer_list<int> notes)
{
    ScoreChord c;
    c.durationStep = step;
    for (int n : notes)
        c.notes.push_back(ScoreNote{n, 0});
    return c;
}

StaviraDoc *pianoPiece(Stavira &lib)
{
    StaviraDoc *doc = lib.createEmptyDoc(QStringLiteral("Klavierstück"));
    ScoreLayoutTemplateParams p;
    p.firstSystemSigns = true;
    p.staffKeys = {0, 0};
    p.meter = Meter(4, 2);
    p.voicesPerStaff = {1, 1};
    p.systemDistTop = 8;
    p.systemDistBetween = 5;
    const QByteArray layout =
        "<layout><distances><staffLines normal=\"1.8\"/><systems top=\"8\" between=\"5\"/></distances><staves>"
        "<staffLayout description=\"Klavier R\"><notation defaultClef=\"treble\"/><sound instr=\"0\"/></staffLayout>"
        "<staffLayout description=\"Klavier L\"><notation defaultClef=\"bass\"/><sound instr=\"0\"/></staffLayout>"
        "</staves></layout>";
    doc->layout()->createEmptyTemplate(p, layout);
    // Diatonic steps (35 = C4): roots C A F G an octave below middle C, the
    // melody's steps above the root as the recording plays them.
    static const int roots[] = {28, 26, 24, 25};
    static const int melody[] = {7, 9, 11, 14, 11, 9, 8, 7};
    QVector<ScoreChord> right, left;
    for (int bar = 0; bar < 75; ++bar) {
        const int r = roots[bar % 4] + 7;
        for (int i = 0; i < 8; ++i)
            right << chord(3, {r + melody[(i + bar) % 8]});
        left << chord(2, {r - 7}) << chord(2, {r, r + 2, r + 4}) << chord(2, {r - 7})
             << chord(2, {r, r + 2, r + 4});
    }
    QVector<TPos> at = {TPos(0, 0, 0, 0, 0, 0, 0), TPos(0, 1, 0, 0, 0, 0, 0)};
    for (TPos &t : at)
        t.setNoteObj(doc->numNoteObjs(t));
    doc->insertChordSequence(at, {right, left}, {true, true}, {}, QString(), false, false);
    TPos end(0, 0, 0, 0, 0, 0, 0);
    end.setNoteObj(doc->numNoteObjs(end));
    TSelection sel(end);
    sel.Reset();
    ScorePropsFixedBarline bl;
    bl.kind = ScorePropsFixedBarline::FINAL;
    doc->insertFixedBarline(sel, bl, true);
    ScorePropsSys sys;
    doc->getSysProps(TSelection(), sys);
    sys.tempo = 100;
    doc->setSysProps(TSelection(), sys);
    // The export's own last steps: optimal fill, title, page and bar numbers.
    RecogExportSettings settings;
    settings.title = QStringLiteral("Klavierstück");
    RecogExport::addSystemsAndPageTexts(*doc, settings);
    return doc;
}

void counters(benchmark::State &state, StaviraDoc *doc)
{
    StaviraPages pages;
    pages.setDoc(doc);
    state.counters["pages"] = pages.numPages();
    state.counters["systems"] = doc->numSystems();
}

void scoreBuiltAndLaidOut(benchmark::State &state)
{
    ensureCoreApp();
    Stavira lib;
    StaviraDoc *doc = nullptr;
    for (auto _ : state) {
        doc = pianoPiece(lib);
        StaviraPages pages;
        pages.setDoc(doc);
        benchmark::DoNotOptimize(pages.numPages());
        state.PauseTiming();
        lib.closeDoc(doc);
        state.ResumeTiming();
    }
    doc = pianoPiece(lib);
    counters(state, doc);
}
BENCHMARK(scoreBuiltAndLaidOut)->Unit(benchmark::kMillisecond);

void scorePdfWritten(benchmark::State &state)
{
    ensureCoreApp();
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib);
    QTemporaryDir dir;
    for (auto _ : state) {
        StaviraPages pages;
        pages.setDoc(doc);
        QPdfWriter writer(dir.filePath("score.pdf"));
        QString error;
        if (!pages.writePdf(&writer, error, nullptr))
            state.SkipWithError(error.toUtf8().constData());
    }
    counters(state, doc);
}
BENCHMARK(scorePdfWritten)->Unit(benchmark::kMillisecond);

// The page preview's set-up (one column, zoomed to the page width) on a
// 1000-pixel wide viewport, with the piano piece.
struct Preview
{
    Preview()
    {
        view.setPixelCache(true);
        view.setTileMode(true);
        view.setPageMode(1);
        view.setPageMultiNumCols(1);
        view.setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        view.setPageGap(500);
        view.setMinZoom(0);
        view.setMaxZoom(DBL_MAX);
        view.setColorMode(false);
        view.setGroundColor(QColor("#e8e8e8"));
        view.setPageFrameVisible(true);
        view.setCursorFlags(0, 255);
        view.setInteractionFlags(0);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(1000, 700);
    }
    void show()
    {
        view.setDoc(doc);
        view.zoomForPageW(1);
        view.forcePageDraw(0);
    }

    Stavira lib;
    StaviraDoc *doc = (ensureCoreApp(), pianoPiece(lib));
    StaviraView view;
};

void previewFirstPage(benchmark::State &state)
{
    Preview p;
    for (auto _ : state) {
        p.show();
        state.PauseTiming();
        p.view.setDoc(nullptr);
        state.ResumeTiming();
    }
    counters(state, p.doc);
}
BENCHMARK(previewFirstPage)->Unit(benchmark::kMillisecond);

void previewPageRepainted(benchmark::State &state)
{
    Preview p;
    p.show();
    for (auto _ : state) {
        p.view.setPixelCache(true); // drops the cached page pixels
        p.view.forcePageDraw(0);
    }
    counters(state, p.doc);
}
BENCHMARK(previewPageRepainted)->Unit(benchmark::kMillisecond);

} // namespace
