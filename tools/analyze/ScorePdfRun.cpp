/*
 * Turns a score file into a PDF in a run of its own, with its own application object and command
 * line. The source score is opened and left unchanged; a second document is built from its music
 * and the page options, laid out, and written through a temporary file. The build and the PDF
 * writing are timed separately, and the result is reported as text or as one JSON object. Failures
 * end with exit code 2 and a message on stderr.
 */
#include "ScorePdfRun.h"

#include "ScoreInfo.h"

#include "PageOptions.h"

#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraPages.h"
#include "kernel/recogDoc/RecogExport.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace {

// A copy of the score with the page settings, built as the score export
// builds its document: template, pickup, the rest of the music, fixed bar
// lines, tempo, systems, title, page numbers, bar numbers.
StaviraDoc *rebuild(Stavira &lib, const StaviraDoc &src, const PageOptions &o)
{
    StaviraDoc *doc = lib.createEmptyDoc(src.name());
    // The source's own template values are the starting point, so whatever is not overwritten
    // below, staves and voices included, is carried over from it.
    ScoreLayoutTemplateParams tp = src.layout()->templateParams();
    tp.systemCount = 1;
    tp.firstSystemSigns = true;
    tp.pageSize = o.paper;
    tp.landscape = o.landscape;
    tp.margins = o.margins;
    tp.firstPageNumber = 1;
    // The options are offsets on the source's distances and may be negative; the clamp keeps the
    // sum from going below zero. A distance of 10 with an offset of -15 becomes 0.
    tp.systemDistTop = std::max(0, tp.systemDistTop + o.sysDistTop);
    tp.systemDistBetween = std::max(0, tp.systemDistBetween + o.sysDistBetween);
    if (!doc->layout()->createEmptyTemplate(tp, src.layout()->content()))
        return nullptr;
    // Per voice its chords and rests, split at the pickup.
    QVector<TPos> positions;
    // These two lists run parallel to positions: index i is the same voice in all three, which
    // insertChordSequence() below relies on. A voice without chords still gets its empty entry, so
    // the indices stay aligned.
    QVector<QVector<ScoreChord>> pickup, rest;
    for (int s = 0; s < src.layout()->numStaves(); ++s)
        for (int v = 0; v < src.layout()->staffNumVoices(s); ++v) {
            positions.append(TPos(0, s, v, 0, 0, 0, 0));
            pickup.append(QVector<ScoreChord>());
            rest.append(QVector<ScoreChord>());
            // Signs and other objects that are not chords are skipped, as the new template brings
            // its own. A chord that starts exactly at the end of the pickup already belongs to the
            // rest.
            for (const StaviraNoteObj &obj : src.voiceObjs(s, v))
                if (obj.kind == StaviraNoteObj::CHORD)
                    (obj.start < src.pickupTicks() ? pickup.last() : rest.last()).append(obj.chord);
        }
    ScorePropsChordsTupletsMeta meta = src.chordsMeta();
    auto insert = [&](const QVector<QVector<ScoreChord>> &chords, bool upbeat) {
        // The insert position is set anew before each call to the number of objects the voice
        // holds by then, so chords are appended behind the opening signs and the rest lands behind
        // the pickup.
        for (TPos &p : positions)
            p.setNoteObj(doc->numNoteObjs(p));
        return doc->insertChordSequence(positions, chords, meta, {}, QString(), false, upbeat);
    };
    // The pickup has to go in first because insert() appends. A score without one skips that call,
    // and a failure in either call gives up the whole copy.
    if ((src.pickupTicks() > 0 && !insert(pickup, true)) || !insert(rest, false))
        return nullptr;
    for (const StaviraDoc::FixedBarline &b : src.fixedBarlines()) {
        TPos p;
        // Bar lines are carried over by time and looked up in the new document, so the music must
        // already be in place.
        p.SetFromSysTime(doc, 0, b.time, -1, -1);
        TSelection sel(p);
        doc->insertFixedBarline(sel, b.props, true);
    }
    doc->setTempoRecords(src.tempoRecords());
    ScorePropsSys sys;
    src.getSysProps(TSelection(), sys);
    doc->setSysProps(TSelection(), sys);
    // The systems' distances went into the template above; the settings'
    // own are not read from here on.
    RecogExportSettings settings;
    settings.title = src.name();
    // The options are applied after the source's name is set, so a title they bring replaces it.
    o.applyTo(settings);
    RecogExport::addSystemsAndPageTexts(*doc, settings);
    return doc;
}

} // namespace

bool scorePdfWanted(int argc, char **argv)
{
    // Looks at the raw arguments because no application object or parser exists yet. Both
    // spellings count: the option with its value as the next word, and the one joined by "=",
    // whose prefix is 12 characters long.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--score-pdf") == 0 || std::strncmp(argv[i], "--score-pdf=", 12) == 0)
            return true;
    return false;
}

int runScorePdf(int argc, char **argv)
{
    // Fonts and the PDF writer need a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("marisco-analyze");
    QTextStream out(stdout), err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription("Lays out a score file on pages and writes it as PDF.");
    parser.addHelpOption();
    parser.addPositionalArgument("OUT.pdf", "The PDF file to write.");
    const QCommandLineOption scorePdfOpt("score-pdf", "The score file (.vltx) to lay out.", "IN.vltx");
    const QCommandLineOption jsonOpt("json", "Print one JSON object on stdout.");
    for (const QCommandLineOption &o : {scorePdfOpt, jsonOpt})
        parser.addOption(o);
    PageOptions o;
    o.addTo(parser);
    // For --help, or for an option it does not know, process() ends the program itself, so the
    // options of PageOptions must be registered before it.
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        err << "marisco-analyze: --score-pdf IN.vltx needs the PDF file to write\n";
        return 2;
    }
    QString optError;
    if (!o.parse(parser, &optError)) {
        err << optError << "\n";
        return 2;
    }

    const QString in = parser.value(scorePdfOpt);
    const QString outPath = parser.positionalArguments().first();
    Stavira lib;
    const StaviraDoc *src = lib.openDoc(in, QFileInfo(in).suffix());
    if (!src) {
        err << lib.lastError() << "\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    StaviraDoc *doc = rebuild(lib, *src, o);
    if (!doc) {
        err << lib.lastError() << "\n";
        return 2;
    }
    StaviraPages pages;
    pages.setDoc(doc);
    // Asked for before the clock is read, so any layout work this call causes counts as build time
    // and not as PDF time.
    const int numPages = pages.numPages();
    const double buildSec = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    // Written through a temporary file: a failed run leaves no half PDF.
    QSaveFile file(outPath);
    QString error;
    bool ok = file.open(QIODevice::WriteOnly);
    if (!ok)
        error = file.errorString();
    if (ok) {
        // The inner block ends the writer's life before commit(), which closes the file and
        // renames it to its final name.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Veltrano Marisco 1"));
        writer.setTitle(o.isGiven("title") ? o.title : src->name());
        ok = pages.writePdf(&writer, error, nullptr);
    }
    // Commit is reached only after a good write. Otherwise the temporary file is dropped when file
    // goes out of scope, and a PDF already at that path stays as it was.
    ok = ok && file.commit();
    if (!ok) {
        // A failed commit, unlike a failed open, has not filled the text yet, so it is taken from
        // the file here.
        if (error.isEmpty())
            error = file.errorString();
        err << "marisco-analyze: cannot write " << outPath << ": " << error << "\n";
        return 2;
    }
    const double pdfSec = double(timer.nsecsElapsed()) / 1e9;

    if (parser.isSet(jsonOpt)) {
        QJsonObject j;
        j["file"] = outPath;
        writePageFacts(j, pages);
        j["paper"] = QJsonArray{o.paper.width(), o.paper.height()};
        j["landscape"] = o.landscape;
        j["seconds"] = QJsonObject{{"build", buildSec}, {"pdf", pdfSec}};
        out << QJsonDocument(j).toJson(QJsonDocument::Compact) << "\n";
    } else {
        out << "pages " << numPages << ", systems " << doc->numSystems() << ", build " << buildSec << " s, pdf "
            << pdfSec << " s\n";
    }
    return 0;
}
