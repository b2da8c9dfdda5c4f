// marisco-probe score-strip [options] OUT.png: the score view's strip of pages
// through the score library's page view, set up as the score view sets it up
// (one row of pages without gaps, hidden scroll bars, any zoom), with the pages'
// places in viewport pixels, the pages announced per render, system times and
// clefs' middle octaves. Each option makes one library call.
#include "ProbeCommand.h"

#include "Clef.h"
#include "ScoreChord.h"
#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraView.h"

#include <QImage>
#include <QJsonArray>
#include <QScrollBar>
#include <QTest>

#include <climits>
#include <cmath>
#include <optional>

namespace {

// Two staves of two voices each, staff lines 1.8 mm apart, 4 spaces above and
// below each staff: the system is 24 spaces (43.2 mm) high.
const char kLayout[] = "<layout>\n <distances>\n  <staffLines normal=\"1.8\"/>\n </distances>\n <staves>\n"
                       "  <staffLayout description=\"Oben\">\n   <notation defaultClef=\"treble\"/>\n"
                       "   <distances top=\"4\" bottom=\"4\"/>\n   <sound instr=\"0\"/>\n   <sound instr=\"0\"/>\n"
                       "  </staffLayout>\n"
                       "  <staffLayout description=\"Unten\">\n   <notation defaultClef=\"bass\"/>\n"
                       "   <distances top=\"4\" bottom=\"4\"/>\n   <sound instr=\"0\"/>\n   <sound instr=\"0\"/>\n"
                       "  </staffLayout>\n </staves>\n</layout>\n";
// As the score view sizes it: the system plus 10 mm above and below.
constexpr int kPageHeight = 4320 + 2000;
// In 1/100 mm like the page height, so a page is 30 mm wide unless --widths says otherwise.
constexpr int kDefaultWidth = 3000;
// In the library's ticks; fillSystem() divides a system's duration by it to count quarters.
constexpr int kQuarter = Stavira::TICKS_PER_WHOLE / 4;
// More systems than the library keeps are refused before anything is made.
constexpr int kMaxSystems = 100000;

// The parsed command line. The optional members tell "not given" from any value, so the matching
// library call is left out entirely and the library's own default stays in force; for the widths,
// kDefaultWidth steps in.
struct Options
{
    Meter meter;
    // Durations of the systems from the second on: the list has one entry fewer than the score has
    // systems.
    QVector<int> durations;
    std::optional<QVector<int>> widths;
    std::optional<double> zoom;
    std::optional<int> scroll;
    QSize size = QSize(800, 300);
    bool fill = false;
    QVector<int> times;
    // The far end of the selection first, then the cursor end, in the order of the option's two
    // positions.
    std::optional<std::pair<TPos, TPos>> range;
    QVector<int> clefCodes;
    QString out;
};

// Reads into 64 bits and then checks the range, so a number too large for an int is refused and
// does not wrap round: 4294967297 fails and does not become 1. Both limits are allowed values, and
// *value is left as it was on failure.
bool parseInt(const QString &text, qint64 lo, qint64 hi, int *value)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *value = int(v);
    return true;
}

// Appends to the list and does not clear it, so callers that accept a repeated option empty it
// first. An empty part, as in "1,,2", fails. On failure the numbers read before the bad one may
// already be in the list, so the caller must drop it.
bool parseIntList(const QString &text, qint64 lo, qint64 hi, int maxCount, QVector<int> *values)
{
    const QStringList parts = text.split(',');
    // Checked before any number is read, so an overlong list is refused without filling the
    // vector.
    if (parts.size() > maxCount)
        return false;
    for (const QString &p : parts) {
        int v = 0;
        if (!parseInt(p, lo, hi, &v))
            return false;
        values->append(v);
    }
    return true;
}

// "system:index" of staff 0, voice 0.
bool parsePos(const QString &text, TPos *pos)
{
    const QStringList parts = text.split(':');
    int system = 0, index = 0;
    if (parts.size() != 2 || !parseInt(parts[0], INT_MIN, INT_MAX, &system)
        || !parseInt(parts[1], INT_MIN, INT_MAX, &index))
        return false;
    *pos = TPos(system, 0, 0, index, 0, 0, 0);
    return true;
}

// Empty on success, else the message.
QString parseOptions(const QStringList &args, Options *o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == "--fill") {
            o->fill = true;
            continue;
        }
        // Whatever does not start with two dashes is the output picture, and a second one is an
        // error, so a stray word cannot silently replace the name.
        if (!a.startsWith("--")) {
            if (!o->out.isEmpty())
                return "score-strip: give one output picture";
            o->out = a;
            continue;
        }
        if (i + 1 >= args.size())
            return "score-strip: " + a + " needs a value";
        // Takes the next argument as it stands, even with a leading minus, so "--scroll -5" works.
        // It also moves the index on, so the value is not read again as an option or a file name.
        const QString v = args[++i];
        const QString bad = "score-strip: bad value for " + a + ": " + v;
        if (a == "--meter") {
            const QStringList nd = v.split('/');
            int n = 0, d = 0;
            // d & (d - 1) clears the lowest set bit and is zero only for a power of two: 8 & 7 is
            // 0 and passes, 6 & 5 is 4 and is refused.
            if (nd.size() != 2 || !parseInt(nd[0], 1, 255, &n) || !parseInt(nd[1], 1, 512, &d) || (d & (d - 1)))
                return bad;
            int exp = 0;
            // Meter takes the denominator as a power of two, so 8 becomes 3. The loop ends exactly
            // at d because d was checked to be a power of two.
            while ((1 << exp) < d)
                ++exp;
            o->meter = Meter(quint8(n), quint8(exp));
        } else if (a == "--durations") {
            // Emptied first, so that a repeated option replaces the earlier list and does not
            // extend it. The limit is one below kMaxSystems because one more system than durations
            // is made.
            o->durations.clear();
            if (!parseIntList(v, 1, 1 << 30, kMaxSystems - 1, &o->durations))
                return bad;
        } else if (a == "--widths") {
            // Read into a list of its own, so the optional is set only when the whole option was
            // good.
            QVector<int> w;
            if (!parseIntList(v, 1, INT_MAX, kMaxSystems, &w))
                return bad;
            o->widths = w;
        } else if (a == "--zoom") {
            // Any number goes to the view, which keeps its last good zoom for
            // one it cannot show (0, huge, not a number).
            bool ok = false;
            const double z = v.trimmed().toDouble(&ok);
            if (!ok && v.trimmed().compare("nan", Qt::CaseInsensitive) != 0)
                return bad;
            o->zoom = ok ? z : std::nan("");
        } else if (a == "--scroll") {
            int x = 0;
            if (!parseInt(v, INT_MIN, INT_MAX, &x))
                return bad;
            o->scroll = x;
        } else if (a == "--size") {
            const QStringList wh = v.split('x');
            int w = 0, h = 0;
            if (wh.size() != 2 || !parseInt(wh[0], 1, 8192, &w) || !parseInt(wh[1], 1, 8192, &h))
                return bad;
            o->size = QSize(w, h);
        } else if (a == "--times") {
            o->times.clear();
            if (!parseIntList(v, INT_MIN, INT_MAX, 100000, &o->times))
                return bad;
        } else if (a == "--range") {
            const QStringList ends = v.split(',');
            TPos far, cursor;
            if (ends.size() != 2 || !parsePos(ends[0], &far) || !parsePos(ends[1], &cursor))
                return bad;
            o->range = std::make_pair(far, cursor);
        } else if (a == "--midi-base") {
            o->clefCodes.clear();
            if (!parseIntList(v, 0, 255, 256, &o->clefCodes))
                return bad;
        } else {
            return "score-strip: unknown option " + a;
        }
    }
    if (o->out.isEmpty())
        return "score-strip: give the output picture (OUT.png)";
    return QString();
}

// One quarter chord per quarter of the system into each voice.
void fillSystem(StaviraDoc *doc, int system)
{
    // A negative duration counts as none, and the division drops what is left over: three and a
    // half quarters give three chords, and the rest of the system is not filled.
    const int quarters = std::max(0, doc->systemDuration(system)) / kQuarter;
    QVector<TPos> positions;
    QVector<QVector<ScoreChord>> chords;
    // Indexed by staff, then voice: the note on which each voice starts its run.
    static const int lowest[2][2] = {{37, 33}, {24, 20}};
    for (int staff = 0; staff < 2; ++staff)
        for (int voice = 0; voice < 2; ++voice) {
            positions << TPos(system, staff, voice, 0, 0, 0, 0);
            QVector<ScoreChord> list;
            for (int q = 0; q < quarters; ++q) {
                ScoreChord c;
                c.durationStep = 2;
                // The note climbs by one per quarter and starts again after five: the first voice
                // of the first staff gets 37, 38, 39, 40, 41, 37 and so on.
                c.notes.push_back(ScoreNote{lowest[staff][voice] + q % 5, 0});
                list << c;
            }
            chords << list;
        }
    ScorePropsChordsTupletsMeta meta;
    meta.beamByMeter = true;
    meta.tupletBrackets = true;
    // All four voices go in with one call. The two lists run in parallel: the chords at an index
    // belong to the position at the same index, so both must be filled in the same order.
    doc->insertChordSequence(positions, chords, meta, {}, QString(), true, false);
}

// Counts the places where two pictures have different colours. pixel() gives the colour as a QRgb
// whatever the image format, so the formats need not match. Pictures of different size count as
// different in every pixel of the first.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Builds an empty score of one system per page, shows it in a view set up like the strip, renders
// it three times and reports what the library did. The order matters: the signal is connected
// before the view gets the document, zoom comes before scroll, and the positions are read only
// after both.
int runScoreStrip(const QStringList &args)
{
    Options o;
    const QString problem = parseOptions(args, &o);
    if (!problem.isEmpty())
        return probeFail(problem);

    Stavira lib;
    StaviraDoc *doc = lib.createEmptyDoc("doc");
    ScoreLayoutTemplateParams p;
    // The first system needs no entry in the durations, so three durations make four systems and
    // no option at all still makes one.
    p.systemCount = o.durations.size() + 1;
    p.staffKeys = {0, 0};
    p.meter = o.meter;
    p.voicesPerStaff = {2, 2};
    p.pageSize = QSize(21000, kPageHeight);
    // Top and bottom margins of 10 mm each leave 6320 - 2000 = 4320 of the page height, exactly
    // the height of the system in kLayout.
    p.margins = QMargins(0, 1000, 0, 1000);
    p.justifyLastSystem = true;
    if (!doc->layout()->createEmptyTemplate(p, QByteArray(kLayout)))
        return probeFail("score-strip: the library made no template");
    // Shifted by one: the first duration belongs to system 1, and system 0 keeps the duration it
    // got from the template.
    for (int s = 0; s < o.durations.size(); ++s)
        doc->setExplSystemDuration(s + 1, o.durations[s]);
    // Given widths are passed on as they are, whatever their number; the default list has one
    // entry per system.
    doc->setSpecialPageWidths(o.widths ? *o.widths : QVector<int>(doc->numSystems(), kDefaultWidth));

    StaviraView view;
    view.setCursorFlags(0, 255);
    view.enableDragScroll(false);
    view.enableKinScroll(false);
    view.enableWheelScroll(false);
    // The limits are opened as far as a double goes, so that they do not cut off a zoom given with
    // --zoom.
    view.setMinZoom(0);
    view.setMaxZoom(1.7976931348623157e308);
    view.enableTouchZoom(false);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setPixPerMm(3.7795275590551185);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setPageMode(1);
    // The largest int as the number of columns keeps all pages in one row, however many systems
    // there are.
    view.setPageMultiNumCols(2147483647);
    view.setPageGap(0);
    view.setPaperColor(Qt::white);
    view.setGroundColor(Qt::white);
    view.setNoPageGroundColor(Qt::white);
    view.setPageFrameVisible(false);
    view.setSelectionPen(Qt::NoPen);
    // The top byte is the alpha, 0xf0 or 240 of 255. fromRgba() is needed to keep it: a QColor
    // made directly from the number would be opaque.
    view.setSelectionBrush(QColor::fromRgba(0xf0ffc600));
    view.setFrameShape(QFrame::NoFrame);
    view.resize(o.size);
    // Shown before it has the document, so that only the renders below draw pages.
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return probeFail("score-strip: cannot show the view");

    QJsonArray drawnNow;
    QObject::connect(&view, &StaviraView::si_pageDrawing, [&](int page) {
        // Runs while a page is about to be drawn. Page and system have the same number here, as
        // each page holds one system, so the page number can go straight to fillSystem().
        drawnNow.append(page);
        if (o.fill)
            fillSystem(doc, page);
    });
    view.setDoc(doc);
    // Zoom first: it changes the size of the strip and with it the range of the scroll bars,
    // against which the scroll value is set next.
    if (o.zoom)
        view.setZoom(*o.zoom);
    if (o.scroll) {
        // The scroll value counts from the left end of the range, which need not be 0. The scroll
        // bar limits what it is given, so a value beyond the end shows the end of the strip.
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->minimum() + *o.scroll);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->minimum());
    }

    QJsonArray pageDrawing;
    QImage picture;
    auto render = [&] {
        // Emptied before each grab, so that an entry of pageDrawing holds the pages of that render
        // alone.
        drawnNow = QJsonArray();
        picture = view.viewport()->grab().toImage();
        pageDrawing.append(drawnNow);
    };
    // The second render changes nothing in between and the third follows invalidatePages(), so the
    // three lists show whether the library announces a page again by itself or only after it was
    // made invalid.
    render();
    render();
    view.invalidatePages();
    render();

    QJsonObject result;
    if (o.range) {
        TSelection sel;
        sel.setFarPos(o.range->first);
        sel.setCursorPos(o.range->second);
        view.setSelection(sel, false, false);
        // Keeps the third render as the picture without a selection. The new grab bypasses
        // render(), so it adds no entry to pageDrawing, and it is the one saved: with --range the
        // file shows the selection.
        const QImage plain = picture;
        picture = view.viewport()->grab().toImage();
        result["rangePixels"] = differingPixels(plain, picture);
    }
    if (!picture.save(o.out, "PNG"))
        return probeFail("score-strip: cannot write " + o.out);

    // Taken after zoom and scroll, since it contains both; it turns the view's page and note
    // rectangles into viewport pixels. Pages scrolled out to the left therefore get negative
    // values.
    const QTransform toViewport = view.viewportTransform();
    result["zoom"] = view.zoom();
    result["systems"] = doc->numSystems();
    QJsonArray starts;
    for (int s = 0; s < doc->numSystems(); ++s)
        starts.append(doc->systemAbsTime0(s));
    result["systemStart"] = starts;
    QJsonArray pages;
    for (int i = 0; i < view.numPages(); ++i) {
        const QRectF r = toViewport.mapRect(view.pageRect(i));
        pages.append(QJsonObject{{"page", i}, {"left", r.left()}, {"right", r.right()}, {"top", r.top()},
                                 {"bottom", r.bottom()}});
    }
    result["pages"] = pages;
    result["pageDrawing"] = pageDrawing;
    QJsonArray sysTimes;
    // One pair of system and time within that system for each given time, in the order of the
    // option.
    for (int t : o.times) {
        int system = 0, sysTime = 0;
        doc->absTimeToSysTime(t, system, sysTime, false);
        sysTimes.append(QJsonArray{system, sysTime});
    }
    result["sysTimes"] = sysTimes;
    if (o.fill) {
        QJsonArray rects;
        for (int s = 0; s < doc->numSystems(); ++s) {
            // Only the first voice of the first staff is listed, although all four voices were
            // filled.
            const int n = doc->numNoteObjs(TPos(s, 0, 0, 0, 0, 0, 0));
            for (int i = 0; i < n; ++i) {
                const QRectF r = view.noteObjItemRect(TPos(s, 0, 0, i, 0, 0, 0), -1, false);
                // A note without a valid rectangle is left out, so a page can have fewer entries
                // than it has notes.
                if (!r.isValid())
                    continue;
                const QRectF v = toViewport.mapRect(r);
                rects.append(QJsonObject{{"page", s}, {"left", v.left()}, {"right", v.right()}});
            }
        }
        result["noteRects"] = rects;
    }
    if (!o.clefCodes.isEmpty()) {
        QJsonArray bases;
        for (int code : o.clefCodes)
            bases.append(QJsonArray{code, Clef(quint8(code)).MidiBase()});
        result["midiBase"] = bases;
    }
    lib.closeDoc(doc);
    probePrintJson(result);
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("score-strip",
                      "[--meter N/D] [--durations D1,...] [--widths W0,...] [--zoom Z] [--scroll X] [--size WxH] "
                      "[--fill] [--times T1,...] [--range S:I,S:I] [--midi-base C1,...] OUT.png",
                      "the score view's strip of pages (one per system, widths in 1/100 mm) rendered twice, "
                      "invalidated and rendered again; JSON with the pages in viewport pixels, the pages announced "
                      "per render, system times, note rectangles, range pixels and clefs' middle octaves",
                      runScoreStrip);
