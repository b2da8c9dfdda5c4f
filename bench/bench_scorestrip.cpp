// The score view's strip: 501 pages (the lead-in and 500 bars of 4/4) of a
// two-staff layout with two voices per staff, every page filled with one
// quarter chord per quarter in each voice when it is first drawn, in a page view
// set up as the score view sets it up (one row, no gaps, hidden scroll bars),
// 1600 x 300 pixels.
//   stripZoomStep    one zoom step of the time axis: new page widths
//                    (1.05 times wider or narrower), the view's zoom, a render
//                    of the 1600-pixel viewport (the pages there engraved anew)
//   stripSystemFill  one system filled again: 4 voices of 4 quarter chords,
//                    overwriting, in the middle of the filled strip
// Counters: pages, pages drawn per render.
#include "BenchCoreApp.h"
#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const char kLayout[] = "<layout><distances><staffLines normal=\"1.8\"/></distances><staves>"
                       "<staffLayout description=\"Oben\"><notation defaultClef=\"treble\"/>"
                       "<distances top=\"4\" bottom=\"4\"/><sound instr=\"0\"/><sound instr=\"0\"/></staffLayout>"
                       "<staffLayout description=\"Unten\"><notation defaultClef=\"bass\"/>"
                       "<distances top=\"4\" bottom=\"4\"/><sound instr=\"0\"/><sound instr=\"0\"/></staffLayout>"
                       "</staves></layout>";
constexpr int kBars = 500;

// A bar of about 2 s on a time axis of 100 frames per second at zoom 1: about
// 200 pixels, 5300 (1/100 mm); the bars vary a little, as a played tempo does.
QVector<int> pageWidths(double scale)
{
    QVector<int> w;
    w << int(std::lround(1500 * scale));
    for (int i = 0; i < kBars; ++i)
        w << std::max(1, int(std::lround((5300 + (i * 37) % 400) * scale)));
    return w;
}

void fillSystem(StaviraDoc *doc, int system)
{
    const int quarters = doc->systemDuration(system) / 384;
    QVector<TPos> positions;
    QVector<QVector<ScoreChord>> chords;
    for (int staff = 0; staff < 2; ++staff)
        for (int voice = 0; voice < 2; ++voice) {
            positions << TPos(system, staff, voice, 0, 0, 0, 0);
            QVector<ScoreChord> list;
            for (int q = 0; q < quarters; ++q) {
                ScoreChord c;
                c.durationStep = 2;
                c.notes.push_back(ScoreNote{(staff == 0 ? 35 : 22) - 4 * voice + (system + q) % 5, 0});
                list << c;
            }
            chords << list;
        }
    ScorePropsChordsTupletsMeta meta;
    meta.beamByMeter = true;
    meta.tupletBrackets = true;
    doc->insertChordSequence(positions, chords, meta, {}, QString(), true, false);
}

struct Strip
{
    Stavira lib;
    StaviraDoc *doc = nullptr;
    std::unique_ptr<StaviraView> view;
    int drawn = 0;

    Strip()
    {
        ensureCoreApp();
        doc = lib.createEmptyDoc(QStringLiteral("doc"));
        ScoreLayoutTemplateParams p;
        p.systemCount = kBars + 1;
        p.staffKeys = {0, 0};
        p.meter = Meter(4, 2);
        p.voicesPerStaff = {2, 2};
        p.pageSize = QSize(21000, 4320 + 2000);
        p.margins = QMargins(0, 1000, 0, 1000);
        p.justifyLastSystem = true;
        doc->layout()->createEmptyTemplate(p, QByteArray(kLayout));
        for (int s = 1; s <= kBars; ++s)
            doc->setExplSystemDuration(s, 1536);
        doc->setSpecialPageWidths(pageWidths(1.0));
        view = std::make_unique<StaviraView>();
        view->setCursorFlags(0, 255);
        view->setMinZoom(0);
        view->setMaxZoom(1.7976931348623157e308);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->setPageMode(1);
        view->setPageMultiNumCols(2147483647);
        view->setPageGap(0);
        view->setPageFrameVisible(false);
        view->setFrameShape(QFrame::NoFrame);
        view->resize(1600, 300);
        view->show();
        QApplication::processEvents();
        QObject::connect(view.get(), &StaviraView::si_pageDrawing, [this](int page) {
            ++drawn;
            fillSystem(doc, page);
        });
        view->setDoc(doc);
        // Every system filled, as after scrolling through the whole strip.
        for (int s = 0; s <= kBars; ++s)
            view->forcePageDraw(s);
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum() + 20000);
        view->viewport()->grab();
    }
};

void stripZoomStep(benchmark::State &state)
{
    Strip strip;
    int step = 0;
    long renders = 0;
    for (auto _ : state) {
        // In and out by one step of 1.05, so that the run stays near zoom 1.
        const double zoom = (step++ % 2) ? 1.0 : 1.05;
        strip.doc->setSpecialPageWidths(pageWidths(1.0 / zoom));
        strip.view->setZoom(zoom);
        benchmark::DoNotOptimize(strip.view->viewport()->grab());
        ++renders;
    }
    state.counters["pages"] = strip.view->numPages();
    state.counters["renders"] = double(renders);
    state.counters["viewportWidth"] = strip.view->viewport()->width();
    state.counters["pagesDrawn"] = strip.drawn;
}
BENCHMARK(stripZoomStep)->Unit(benchmark::kMillisecond);

void stripSystemFill(benchmark::State &state)
{
    Strip strip;
    for (auto _ : state)
        fillSystem(strip.doc, kBars / 2);
    state.counters["pages"] = strip.view->numPages();
    state.counters["notesPerFill"] = 16;
}
BENCHMARK(stripSystemFill)->Unit(benchmark::kMillisecond);

} // namespace
