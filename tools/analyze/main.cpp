// marisco-analyze: builds a kernel, creates a recognition document from one
// recording without the GUI and prints what it found, with the time each step
// took.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTextStream>
#include <QThreadPool>

#include <sys/resource.h>

#include <memory>

#include "AnalyzeOutput.h"
#include "AppStatics.h"
#include "ConstIdentity.h"
#include "DocumentRun.h"
#include "EditRun.h"
#include "ExportRun.h"
#include "PlayRun.h"
#include "ProjectRun.h"
#include "ResearchRun.h"
#include "ScorePdfRun.h"
#include "ScoreInfo.h"
#include "SerArchive.h"
#include "ToneTableOptions.h"
#include "VoiceOptions.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "wave/CAudioFileIO.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/KeyRecog.h"
#include "wave/QLame.h"
#include "wave/ToneRecog.h"
#include "wave/WaveSpectrumCalc.h"

#include <algorithm>
#include <cmath>

namespace {

// The figure is the highest resident size of the whole process so far, not the present one, so it
// is asked for as late as the report allows. 204800 KiB come out as 200 MiB.
double peakRssMiB()
{
    struct rusage ru = {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0; // Linux reports KiB
}

// Stage timings in the order they ran.
struct Stages
{
    // The total clock runs on its own, while the one stage clock is shared: start() and done()
    // must come in pairs, and stages cannot nest.
    QElapsedTimer total;
    QElapsedTimer stage;
    QJsonObject seconds;
    // A QJsonObject keeps its keys sorted by name, so the order of the run has to be remembered
    // separately for the text report.
    QStringList order;

    void start() { stage.start(); }
    void done(const QString &name)
    {
        seconds[name] = double(stage.nsecsElapsed()) / 1e9;
        order << name;
    }
};

// The research dump of a spectrum, with deviations.
bool writeSpec(const CWaveSpectrum &spectrum, const QString &fileName, QString *error)
{
    // The archive routine serves both directions; storing leaves the spectrum as it is.
    return writeArchiveFile(
        fileName, [&](SerArchive &ar) { const_cast<CWaveSpectrum &>(spectrum).serialize(ar, true, nullptr); }, error);
}

// The research dump of the tone carpet.
bool writeCarpet(const CToneCarpet &carpet, const QString &fileName, QString *error)
{
    return writeArchiveFile(
        fileName, [&](SerArchive &ar) { const_cast<CToneCarpet &>(carpet).serialize(ar, nullptr); }, error);
}

// Letter, accidentals and octave of a written note (step 60 is middle C, C4).
QString noteName(const QuantNote &n)
{
    static const char letters[] = "CDEFGAB";
    const int fromC4 = n.step - 60;
    // Seven steps make an octave. Integer division rounds towards zero, so steps below C4 need the
    // second form to round down. Step 59 has fromC4 = -1, hence octave 4 - 7 / 7 = 3 and degree 6,
    // which is B3; step 53 has -7, hence octave 4 - 13 / 7 = 3 and degree 0, which is C3.
    const int octave = 4 + (fromC4 >= 0 ? fromC4 / 7 : -((6 - fromC4) / 7));
    const int degree = fromC4 - 7 * (octave - 4);
    QString name(QLatin1Char(letters[degree]));
    // At most one of the two loops runs: an alteration of 2 adds "##", one of -1 adds "b", and 0
    // adds nothing.
    for (int a = 0; a < n.alteration; ++a)
        name += "#";
    for (int a = 0; a > n.alteration; --a)
        name += "b";
    return name + QString::number(octave);
}

// Opens a text file for one of the listings; false with the error text.
bool openListing(QFile &f, const QString &fileName, QString *error)
{
    f.setFileName(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        *error = "marisco-analyze: cannot write " + fileName;
        return false;
    }
    return true;
}

bool closeListing(QFile &f, QTextStream &ts, QString *error)
{
    // QTextStream buffers its output, so a full disk may show only once it is written out. The
    // stream is flushed first, then the file's own buffer, and both results are checked before
    // success is reported.
    ts.flush();
    if (ts.status() != QTextStream::Ok || !f.flush()) {
        *error = "marisco-analyze: cannot write " + f.fileName();
        return false;
    }
    f.close();
    return true;
}

// One beat per line: seconds, then 1 on a bar line and 0 otherwise.
bool writeBeats(const BeatTab &beatTab, const QString &fileName, QString *error)
{
    QFile f;
    if (!openListing(f, fileName, error))
        return false;
    QTextStream ts(&f);
    // Ticks become seconds through the table's tick length: tick 150 at 0.01 s per tick gives
    // "1.500".
    for (const BeatTabBeat &b : beatTab.beats())
        ts << QString::number(b.tick * beatTab.tickLength(), 'f', 3) << " " << (b.beatInBar == 0 ? 1 : 0) << "\n";
    return closeListing(f, ts, error);
}

// One tone per line: onset and offset seconds (window starts), the frequency of
// its pitch at the standard pitch found, and the voice; in tone-list order, so
// line k of voice v is tone k of the tone table.
bool writeNotes(const RecogDoc &doc, const QString &fileName, QString *error)
{
    QFile f;
    if (!openListing(f, fileName, error))
        return false;
    QTextStream ts(&f);
    const RecogToneTable &table = doc.toneTable();
    // The voices follow one another, so the times rise within a voice at most and start over with
    // the next one; sorting the lines would break their match with the tone indices.
    for (int v = 0; v < table.voiceCount(); ++v)
        for (const RecogTone &t : table.tones(v))
            ts << QString::number(doc.frameToTime(t.startFrame), 'f', 3) << " "
               << QString::number(doc.frameToTime(t.endFrame), 'f', 3) << " "
               << QString::number(doc.stdPitchFrq() * std::pow(2.0, (t.pitch - 69) / 12.0), 'f', 2) << " " << v
               << "\n";
    return closeListing(f, ts, error);
}

// The first channel of the recording, read by the tool itself (the document
// keeps no wave pools), as a ".wpool" file.
bool writeWavePool(const QString &recording, const QString &fileName, QString *error)
{
    // The loader hands back two pools that belong to the caller. Both go into owning pointers, so
    // the second is freed as well although only the first is saved.
    CWavePool *left = nullptr, *right = nullptr;
    if (!CAudioFileIO::createWavePoolFromAudioFile(recording, true, left, right, *error, nullptr))
        return false;
    const std::unique_ptr<CWavePool> pool0(left), pool1(right);
    return pool0->saveFile(fileName, error);
}

// One written element per line: voice, start and duration in whole notes,
// "rest" or the notes joined by commas, then the flags.
bool writeQuantised(const QuantVoices &qv, const QString &fileName, QString *error)
{
    // The table's order is the order of the words on a line, whatever order the flags were set in.
    static const struct
    {
        QuantElem::Flag flag;
        const char *word;
    } flagWords[] = {{QuantElem::DOTTED, "dotted"},
                     {QuantElem::TRIPLET, "triplet"},
                     {QuantElem::TIE_FROM_PREVIOUS, "tie-from-previous"},
                     {QuantElem::TIE_TO_NEXT, "tie-to-next"},
                     {QuantElem::BRACKET_START, "bracket-start"},
                     {QuantElem::BRACKET_END, "bracket-end"}};
    QFile f;
    if (!openListing(f, fileName, error))
        return false;
    QTextStream ts(&f);
    for (int v = 0; v < qv.voiceCount(); ++v) {
        const std::vector<QuantElem> &elems = qv.elements(v);
        for (size_t i = 0; i < elems.size(); ++i) {
            const QuantElem &e = elems[i];
            // starts(v) runs parallel to elements(v), so index i must be the same in both.
            ts << v << " " << fractionText(qv.starts(v)[i]) << " " << fractionText(e.duration()) << " ";
            if (e.isRest()) {
                ts << "rest";
            } else {
                QStringList names;
                for (const QuantNote &n : e.notes)
                    names << noteName(n);
                ts << names.join(",");
            }
            for (const auto &fw : flagWords)
                if (e.hasFlag(fw.flag))
                    ts << " " << fw.word;
            ts << "\n";
        }
    }
    return closeListing(f, ts, error);
}

// A time signature the program can set: numerator 1..32 over 1, 2, 4, ..., 32.
bool parseTimeSignature(const QString &text, CMusicTime &time)
{
    const QStringList parts = text.split('/');
    if (parts.size() != 2)
        return false;
    bool okN = false, okD = false;
    const int n = parts[0].toInt(&okN);
    const int d = parts[1].toInt(&okD);
    // A power of two has a single bit set, so d & (d - 1) is 0 for it: 8 & 7 is 0, while 6 & 5 is
    // 4 and is refused. The range test comes first and keeps out zero and negative values. On
    // failure the caller's time signature stays unchanged.
    if (!okN || !okD || n < 1 || n > 32 || d < 1 || d > 32 || (d & (d - 1)) != 0)
        return false;
    time = CMusicTime(n, d);
    return true;
}

} // namespace

// Runs in fixed phases: special modes that return early, checking of the options, opening, edits,
// saving, the optional files, export, playback, and last the report. The checks come before the
// kernel is built, so a mistyped option costs no analysis. Messages go to stderr with exit code 2,
// and stdout is kept for the report.
int main(int argc, char **argv)
{
    // Has to come before the application object below, because the PDF run creates its own and a
    // process can have just one at a time.
    if (scorePdfWanted(argc, argv))
        return runScorePdf(argc, argv);
    // A PDF export needs fonts and the PDF writer: a GUI application, offscreen.
    const bool gui = ExportRun::needsGui(argc, argv);
    // Qt reads the variable when the GUI application is constructed, so it must be set before
    // that. A platform the user has chosen is left alone.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared first among the objects here, so it is destroyed last, after the kernel and the
    // documents.
    std::unique_ptr<QCoreApplication> appPtr(gui ? new QGuiApplication(argc, argv)
                                                 : new QCoreApplication(argc, argv));
    QCoreApplication &app = *appPtr;
    // The analysis's debug lines would mix with the tool's messages on stderr
    // (QT_LOGGING_RULES brings them back).
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The program's own settings store, so that settings such as the last
    // export folder read as the program reads them.
    QCoreApplication::setOrganizationName(ORG_NAME);
    QCoreApplication::setApplicationName(AppStatics::settingsApplicationName(APP_SETTINGS_NAME));
    QCommandLineParser parser;
    parser.setApplicationDescription("Analyses a recording (WAVE, MP3, Windows Media) without the GUI.");
    parser.addHelpOption();
    parser.addPositionalArgument("FILE", "Recordings (.wav, .mp3, .wma) and projects (.vltmr), opened in order.");
    const QCommandLineOption threadsOpt("threads", "Size of the global thread pool.", "N");
    const QCommandLineOption wpoolOpt("wpool", "Write the first channel as a .wpool file.", "FILE");
    const QCommandLineOption jsonOpt("json", "Print one JSON object on stdout.");
    const QCommandLineOption specOpt("spec", "Write the spectrum as a .spec dump (with deviations).", "FILE");
    const QCommandLineOption carpetOpt("carpet", "Write the tone carpet as a .carpet dump.", "FILE");
    const QCommandLineOption timeOpt("time", "Time signature of the beats (default 4/4).", "N/D");
    const QCommandLineOption beatsOpt("beats", "Write the beats: seconds, then 1 on a bar line, else 0.", "FILE");
    const QCommandLineOption presetOpt(
        "preset", "Instrumentation preset 0..13 (default 3, \"Klavier (akkordisch, mittel)\").", "N");
    const QCommandLineOption notesOpt("notes", "Write the tones: onset s, offset s, Hz, voice.", "FILE");
    const QCommandLineOption quantOpt(
        "quantised", "Write the written elements: voice, start, duration, notes or rest, flags.", "FILE");
    for (const QCommandLineOption &o :
         {threadsOpt, wpoolOpt, specOpt, carpetOpt, timeOpt, beatsOpt, presetOpt, notesOpt, quantOpt, jsonOpt})
        parser.addOption(o);
    // Each helper registers its own options, and this has to be finished before process(), which
    // ends the program at an option it does not know.
    ToneTableOptions toneTableOpts;
    toneTableOpts.addTo(parser);
    VoiceOptions voiceOpts;
    voiceOpts.addTo(parser);
    DocumentRun docRun;
    docRun.addTo(parser);
    ExportRun exportRun;
    exportRun.addTo(parser);
    EditRun editRun;
    editRun.addTo(parser);
    PlayRun playRun;
    playRun.addTo(parser);
    const QCommandLineOption &playOpt = playRun.playOpt;
    ProjectRun projectRun;
    projectRun.addTo(parser);
    const QCommandLineOption scoreInfoOpt("score-info", "Print what a score file holds as JSON (no recording).",
                                          "FILE");
    parser.addOption(scoreInfoOpt);
    // Taken before this parser runs (runScorePdf); listed so that --help names it.
    parser.addOption(QCommandLineOption("score-pdf",
                                        "Lay out a score file as PDF: --score-pdf IN.vltx [page options] OUT.pdf "
                                        "(no recording).",
                                        "IN.vltx"));
    ResearchRun researchRun;
    researchRun.addTo(parser);
    // The parser would read a single-dash word such as -moduleDir=DIR as a row of one-letter
    // options and refuse it, so the argument list goes through ProjectRun first.
    parser.process(ProjectRun::withoutModuleDir(app.arguments()));
    // Needs neither a kernel nor the remaining options, so it is settled first.
    if (parser.isSet(scoreInfoOpt)) {
        if (!parser.positionalArguments().isEmpty()) {
            QTextStream(stderr) << "marisco-analyze: --score-info takes no recording\n";
            return 2;
        }
        return runScoreInfo(parser.value(scoreInfoOpt));
    }

    QTextStream out(stdout);
    QTextStream err(stderr);
    QString error;
    // Parsed ahead of the check for a missing recording, because listing the examples works
    // without one.
    if (!projectRun.parse(parser, &error)) {
        err << error << "\n";
        return 2;
    }
    if (projectRun.examplesOnly()) {
        ProjectRun::printExamples(DocManager(), out);
        return 0;
    }
    if (!researchRun.parse(parser, &error)) {
        err << error << "\n";
        return 2;
    }
    // A research set takes the place of the recording, so this road also leaves before positional
    // arguments are demanded. It returns before --threads, --time and --preset are read, so those
    // have no effect here.
    if (researchRun.wanted()) {
        if (!docRun.parse(parser, &error)) {
            err << error << "\n";
            return 2;
        }
        Kernel kernel;
        auto writeFiles = [&](RecogDoc &d, QString *e) {
            // Each term is true when its option is absent or its file was written. The chain stops
            // at the first failure, whose text is then in e.
            return (!parser.isSet(notesOpt) || writeNotes(d, parser.value(notesOpt), e)) &&
                   (!parser.isSet(specOpt) || writeSpec(*d.spectrum(0), parser.value(specOpt), e)) &&
                   (!parser.isSet(carpetOpt) || writeCarpet(d.toneCarpet(), parser.value(carpetOpt), e));
        };
        return researchRun.run(*kernel.docManager(), projectRun, docRun, parser.isSet(jsonOpt), writeFiles, out, err);
    }
    if (parser.positionalArguments().isEmpty()) {
        err << "marisco-analyze: name a recording or a project\n";
        return 2;
    }
    if (parser.isSet(threadsOpt)) {
        bool ok = false;
        const int n = parser.value(threadsOpt).toInt(&ok);
        if (!ok || n < 1) {
            err << "marisco-analyze: --threads needs a count of at least 1\n";
            return 2;
        }
        // Set before the kernel exists, so that the analysis finds the pool at the size asked for.
        QThreadPool::globalInstance()->setMaxThreadCount(n);
    }
    // 4/4 stands unless --time is given; a malformed value ends the run rather than falling back
    // to it.
    CMusicTime timeSignature(4, 4);
    if (parser.isSet(timeOpt) && !parseTimeSignature(parser.value(timeOpt), timeSignature)) {
        err << "marisco-analyze: --time needs N/D with N in 1..32 and D one of 1, 2, 4, 8, 16, 32\n";
        return 2;
    }
    int preset = VOICE_PRESET_DEFAULT;
    if (parser.isSet(presetOpt)) {
        bool ok = false;
        preset = parser.value(presetOpt).toInt(&ok);
        // Valid numbers run from 0 to VOICE_PRESET_COUNT - 1, as the message says.
        if (!ok || preset < 0 || preset >= VOICE_PRESET_COUNT) {
            err << "marisco-analyze: --preset needs a number from 0 to " << VOICE_PRESET_COUNT - 1 << "\n";
            return 2;
        }
    }
    // The chain stops at the first parser that fails, so error holds exactly that message.
    if (!toneTableOpts.parse(parser, &error) || !docRun.parse(parser, &error)
        || !exportRun.parse(parser, &error) || !editRun.parse(parser, &error) || !playRun.parse(parser, &error)) {
        err << error << "\n";
        return 2;
    }
    QString voiceError;
    // Takes the checked preset number, which it uses only without --voices. The finished table
    // goes to the new document in prepare.
    if (!voiceOpts.setUp(parser, preset, &voiceError)) {
        err << voiceError << "\n";
        return 2;
    }
    const QStringList files = parser.positionalArguments();
    // The folders that the sound manager hands to LAME when the program starts.
    VltHelper::QLame::setSearchFolders({QCoreApplication::applicationDirPath(),
                                        VltHelper::QLame::developmentFolder()});

    Stages st;
    // The time for reading options and loading a voice template lies before this point and is not
    // part of the total.
    st.total.start();
    // Writes one of the optional files and times it; false after an error.
    auto writeStage = [&](const QCommandLineOption &opt, const QString &stage, auto write) {
        // An absent option counts as success, so the calls below can be chained with ||.
        if (!parser.isSet(opt))
            return true;
        st.start();
        // The write function has to put its message into the shared error, which is printed here;
        // callers just return 2. A failed stage gets no entry in the timings.
        if (!write(parser.value(opt))) {
            err << error << "\n";
            return false;
        }
        st.done(stage);
        return true;
    };

    // The voices come from the options alone, so the template is written before a recording is
    // opened.
    if (!writeStage(voiceOpts.saveOpt, "voicesFile", [&](const QString &f) { return voiceOpts.save(f, &error); }))
        return 2;

    // The program's road: a kernel, a new document, its load. The time
    // signature and the voices are the document's set-up of a new project, so
    // the notes are recognised once.
    Kernel kernel;
    // Both are connected before openAll(), the first step that opens a document.
    docRun.connectKernel(kernel);
    projectRun.connectKernel(kernel);
    // Handed to openAll() as a callback. It captures by reference, which works because
    // timeSignature and voiceOpts live until main() ends.
    auto prepare = [&](RecogDoc &d) {
        docRun.connectDoc(d);
        d.setNewProjectSetup(timeSignature, voiceOpts.table());
    };
    auto failOpen = [&] {
        // An error kept by docRun takes precedence over the one returned by the failing call.
        if (!docRun.answerError().isEmpty())
            error = docRun.answerError();
        err << error << "\n";
        // With --json a failure still puts one object on stdout, holding "error" and the project
        // run's answers, so a reading program need not parse stderr. The exit code is 2 either
        // way.
        if (parser.isSet(jsonOpt)) {
            QJsonObject o{{"error", error}};
            projectRun.addAnswerJson(o);
            out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        }
        return 2;
    };
    if (!projectRun.openAll(*kernel.docManager(), files, prepare, &error))
        return failOpen();
    projectRun.finish(*kernel.docManager());
    // The edits come before anything is written: the saved project and every
    // file below hold them.
    auto *current = qobject_cast<RecogDoc *>(kernel.docManager()->currDoc());
    // Edits need a recognition document; where the cast gives null they are skipped.
    if (current && editRun.wanted() && !editRun.run(*current, &error)) {
        err << error << "\n";
        return 2;
    }
    if (!projectRun.save(*kernel.docManager(), &error))
        return failOpen();
    RecogDoc &doc = *qobject_cast<RecogDoc *>(kernel.docManager()->currDoc());
    const QString path = doc.contentInfo().audioFilePath(2, QString());
    // Merged before the stages below are timed, so the document's own steps stand ahead of them in
    // the text report.
    docRun.addSeconds(st.seconds, st.order);

    // Written in this order, which is also the order of their times in the report. The first
    // failure skips the rest, but files already written stay.
    if (!writeStage(wpoolOpt, "wpool", [&](const QString &f) { return writeWavePool(path, f, &error); }) ||
        !writeStage(specOpt, "spec", [&](const QString &f) { return writeSpec(*doc.spectrum(0), f, &error); }) ||
        !writeStage(carpetOpt, "carpetFile",
                    [&](const QString &f) { return writeCarpet(doc.toneCarpet(), f, &error); }) ||
        !writeStage(beatsOpt, "beatsFile", [&](const QString &f) { return writeBeats(doc.beatTab(), f, &error); }) ||
        !writeStage(notesOpt, "notesFile", [&](const QString &f) { return writeNotes(doc, f, &error); }) ||
        !writeStage(toneTableOpts.fileOption(), "toneTableFile",
                    [&](const QString &f) { return ToneTableOptions::writeFile(doc.toneTable(), f, &error); }) ||
        !writeStage(quantOpt, "quantisedFile",
                    [&](const QString &f) { return writeQuantised(doc.quantVoices(), f, &error); }))
        return 2;

    // The export receives the timing object itself instead of going through writeStage(), so its
    // name is added to the order by hand below. The text report looks its time up under "export".
    if (exportRun.wanted() && !exportRun.run(doc, st.seconds, &error)) {
        err << error << "\n";
        return 2;
    }
    if (exportRun.wanted())
        st.order.append("export");

    QJsonObject play;
    // writeStage() serves here for the timing and the error handling; the option's value is
    // ignored by the function. play is filled once and used by both reports.
    if (!writeStage(playOpt, "play", [&](const QString &) { return playRun.run(*kernel.soundManager(), play, &error); }))
        return 2;

    // Taken before the key candidates are computed, so that work and the printing are not counted.
    st.seconds["total"] = double(st.total.nsecsElapsed()) / 1e9;
    auto keyName = [](const CMusicKey &k) {
        return CMusicKey::getKeyToneName(k.fifths, k.minor) + "-" + CMusicKey::getKeyModeName(k.minor);
    };
    // The runners-up of the key, read again from the document's carpet (a
    // sum over it, not a second analysis).
    std::vector<KeyRecogKey> keyCandidates;
    std::vector<double> keyScores;
    // The last frame is inclusive, hence frameCount() - 1. On a non-zero result both lists are
    // emptied together, since they are read in parallel below, and the reports then show no
    // candidates.
    if (doc.toneRecog().calcKey(-1, 0, doc.frameCount() - 1, 3, keyCandidates, keyScores, nullptr) != 0) {
        keyCandidates.clear();
        keyScores.clear();
    }
    const RecogContentInfo::AudioFile &audio = doc.contentInfo().audio;
    const CWaveSpectrum &spectrum = *doc.spectrum(0);
    const CToneCarpet &carpet = doc.toneCarpet();
    qint64 carpetEntries = 0;
    // Summed in 64 bits, because the entries of a long recording may exceed an int.
    for (const CToneCarpetSample &s : carpet.samples())
        carpetEntries += qint64(s.entries.size());
    const CMusicKey key = doc.toneTable().key;
    const ToneAreaResult &toneAreas = doc.toneAreas();
    const RecogToneTable &toneTable = doc.toneTable();
    const QuantVoices &quantVoices = doc.quantVoices();
    // Names the one level whose area count is reported as the area starts, next to the counts of
    // the other levels.
    const int level = neuroRecogLevel(toneTable.params);
    // The length really used: the configured seconds are turned into an FFT size in samples and
    // that size back into seconds. A size of 4096 at 44100 Hz gives about 0.0929 s.
    const double windowSec =
        double(Wave_calcFFTSize(doc.contentInfo().analysis.windowSec, audio.sampleRate)) / audio.sampleRate;
    const BeatTab &beats = doc.beatTab();
    // A bar is counted by its first beat, so an incomplete bar at the start adds none: beats
    // numbered 2, 3, 0, 1, 2, 3, 0 make two bars.
    int bars = 0;
    for (const BeatTabBeat &b : beats.beats())
        bars += b.beatInBar == 0 ? 1 : 0;
    // -1 stands for a recording without beats, in the JSON as well as in the text.
    const double firstBeatSec = beats.beats().isEmpty() ? -1.0 : beats.firstBeatTick() * beats.tickLength();
    const double bpm = beats.medianBpm();

    if (parser.isSet(jsonOpt)) {
        QJsonObject o;
        o["file"] = doc.fileName();
        o["channels"] = audio.channels;
        o["sampleRate"] = audio.sampleRate;
        // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far beyond any
        // sample count met here.
        o["samples"] = double(audio.numSamples);
        o["durationSec"] = double(audio.numSamples) / audio.sampleRate;
        QJsonObject spec;
        spec["samples"] = spectrum.numSamples();
        spec["bins"] = spectrum.numFrqs();
        spec["binHz"] = spectrum.frq(1);
        spec["waveRate"] = spectrum.waveRate();
        spec["windowSec"] = windowSec;
        o["spectrum"] = spec;
        QJsonObject carp;
        carp["samples"] = carpet.numSamples();
        carp["entries"] = double(carpetEntries);
        o["carpet"] = carp;
        o["stdPitchHz"] = doc.stdPitchFrq();
        QJsonObject keyObj;
        keyObj["fifths"] = key.fifths;
        keyObj["minor"] = key.minor;
        keyObj["name"] = keyName(key);
        o["key"] = keyObj;
        QJsonArray candidates;
        for (size_t i = 0; i < keyCandidates.size(); ++i) {
            const CMusicKey k = keyCandidates[i].toMusicKey();
            QJsonObject c;
            c["fifths"] = k.fifths;
            c["minor"] = k.minor;
            c["name"] = keyName(k);
            c["score"] = keyScores[i];
            candidates.append(c);
        }
        o["keyCandidates"] = candidates;
        QJsonObject areas;
        QJsonArray levels;
        for (int l = 0; l < RECOG_SHARPNESS_LEVELS; ++l)
            levels.append(toneAreas.areaCount(l));
        areas["levels"] = levels;
        areas["areaStarts"] = toneAreas.areaCount(level);
        o["toneAreas"] = areas;
        QJsonObject beatObj;
        beatObj["count"] = beats.beats().size();
        beatObj["bars"] = bars;
        beatObj["bpm"] = bpm;
        beatObj["firstBeatSec"] = firstBeatSec;
        beatObj["upbeat"] = fractionText(beats.upbeat());
        beatObj["time"] = QString("%1/%2").arg(beats.musicTime().numerator).arg(beats.musicTime().denominator);
        o["beats"] = beatObj;
        o["preset"] = voiceOpts.preset();
        o["voiceTable"] = VoiceOptions::json(doc.voiceTable());
        QJsonArray voices;
        for (int v = 0; v < toneTable.voiceCount(); ++v) {
            QJsonObject vo;
            vo["tones"] = int(toneTable.tones(v).size());
            // The quantised voices may be fewer than the voices of the tone table; a missing one
            // is reported with 0 elements instead of being read past the end.
            vo["elements"] = v < quantVoices.voiceCount() ? int(quantVoices.elements(v).size()) : 0;
            voices.append(vo);
        }
        o["voices"] = voices;
        o["quantisedLength"] = fractionText(quantVoices.totalLength());
        // The helpers write into the same object as the lines above, so a new key must differ from
        // theirs: a second write to a key replaces the first.
        toneTableOpts.addJson(toneTable, o);
        docRun.addJson(doc, o);
        projectRun.addDocumentJson(*kernel.docManager(), o);
        projectRun.addAnswerJson(o);
        if (parser.isSet(playOpt))
            o["play"] = play;
        if (exportRun.wanted())
            o["export"] = exportRun.json();
        if (editRun.wanted())
            editRun.addJson(o);
        o["seconds"] = st.seconds;
        o["peakRssMiB"] = peakRssMiB();
        // The object goes out as one compact line, and the return keeps the text report below off
        // stdout.
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        return 0;
    }
    out << "recording:   " << path << "\n";
    out << "channels:    " << audio.channels << "\n";
    out << "sample rate: " << audio.sampleRate << " Hz\n";
    out << "samples:     " << audio.numSamples << " per channel ("
        << QString::number(double(audio.numSamples) / audio.sampleRate, 'f', 3) << " s)\n";
    out << "spectrum:    " << spectrum.numSamples() << " samples of " << spectrum.numFrqs() << " bins ("
        << QString::number(spectrum.frq(1), 'f', 4) << " Hz) at a wave rate of " << spectrum.waveRate()
        << " Hz, window " << QString::number(windowSec, 'f', 4) << " s\n";
    out << "carpet:      " << carpet.numSamples() << " samples, " << carpetEntries << " entries\n";
    out << "std pitch:   " << QString::number(doc.stdPitchFrq(), 'f', 2) << " Hz\n";
    out << "key:         " << keyName(key);
    // Starts at 1 because the line already names the key found. The first runner-up opens the
    // bracket and the last closes it; with two candidates the same one does both, and with fewer
    // the loop prints nothing.
    for (size_t i = 1; i < keyCandidates.size(); ++i)
        out << (i == 1 ? " (then " : ", ") << keyName(keyCandidates[i].toMusicKey()) << " "
            << QString::number(keyScores[i], 'f', 3) << (i + 1 == keyCandidates.size() ? ")" : "");
    out << "\n";
    out << "tone areas:  ";
    for (int l = 0; l < RECOG_SHARPNESS_LEVELS; ++l)
        out << (l ? ", " : "") << toneAreas.areaCount(l);
    out << " per level; " << toneAreas.areaCount(level) << " area starts at level " << level << "\n";
    out << "beats:       " << beats.beats().size() << " in " << bars << " bars of "
        << beats.musicTime().numerator << "/" << beats.musicTime().denominator << ", "
        << QString::number(bpm, 'f', 1) << " bpm, first at " << QString::number(firstBeatSec, 'f', 2)
        << " s, upbeat " << fractionText(beats.upbeat()) << "\n";
    out << "voices:      " << voiceOpts.describe() << ":";
    for (int v = 0; v < toneTable.voiceCount(); ++v)
        out << (v ? "," : "") << " " << toneTable.tones(v).size() << " tones";
    out << "\n";
    out << "quantised:   " << fractionText(quantVoices.totalLength()) << " whole notes\n";
    toneTableOpts.printText(toneTable, out);
    out << "document:    " << doc.frameCount() << " frames, " << QString::number(doc.duration(), 'f', 3)
        << " s, export title \"" << doc.exportSettings().title << "\"\n";
    if (parser.isSet(playOpt))
        out << "play:        " << play["frames"].toDouble() << " frames at " << play["sampleRate"].toInt() << " Hz, "
            << play["cursorReports"].toInt() << " cursor reports to "
            << QString::number(play["lastCursorSec"].toDouble(), 'f', 2) << " s, "
            << QString::number(play["cpuSec"].toDouble(), 'f', 2) << " s CPU\n";
    editRun.printText(out);
    // Goes by the remembered order, as the JSON object itself would list the stages
    // alphabetically. The total is not in that list and gets its own line.
    for (const QString &name : st.order)
        out << "time " << name << ": " << QString::number(st.seconds[name].toDouble(), 'f', 3) << " s\n";
    out << "time total: " << QString::number(st.seconds["total"].toDouble(), 'f', 3) << " s\n";
    out << "peak memory: " << QString::number(peakRssMiB(), 'f', 1) << " MiB\n";
    return 0;
}
