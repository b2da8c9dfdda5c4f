/*
 * Builds a paged score from quantised voices and writes it to a file or hands it to the notation
 * program. A build creates an empty document, applies the layout template, inserts the pickup and
 * then the remaining music, adds the final bar line and tempo, and finishes with systems and page
 * texts. Both output methods refuse to run unless the last build matches the current layout
 * settings, so buildDoc has to come first. A change in the music is not noticed here; it needs
 * setOutdated before the next buildDoc.
 */
#include "kernel/recogDoc/RecogExport.h"

#include "ConstIdentity.h"
#include "FileErrorText.h"
#include "Rounding.h"
#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraPages.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "vltHelper/VltIPCVeltranoClient.h"
#include "wave/QuantVoices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <mutex>

namespace {

// Score time units per whole note.
constexpr int TICKS_PER_WHOLE = Stavira::TICKS_PER_WHOLE;

// One position per voice at the current end of that voice.
QVector<TPos> voiceEnds(const StaviraDoc &doc, const VoiceTable &vt)
{
    // The order follows the voice numbers of the table, the same order in which the chord lists
    // are gathered, so both can be passed side by side. Staff and voice have to be set before
    // numNoteObjs, which counts for the position it is given.
    QVector<TPos> positions;
    for (int v = 0; v < vt.numVoices(); ++v) {
        int staff = 0, voiceInStaff = 0;
        vt.staffOfVoice(v, staff, voiceInStaff);
        TPos pos(0, 0, 0, 0, 0, 0, 0);
        pos.setStaff(staff);
        pos.setVoice(voiceInStaff);
        pos.setNoteObj(doc.numNoteObjs(pos));
        positions.append(pos);
    }
    return positions;
}

// Index of the first start not before t (the starts ascend).
int lowerBound(const std::vector<CFraction> &starts, const CFraction &t)
{
    // For starts 0, 1/4, 1/2 the result is 1 for t = 1/4 and 2 for t = 3/8; a t behind all starts
    // gives the size. It thus serves as the exclusive end of "before t" and as the first index of
    // "from t on".
    return int(std::lower_bound(starts.begin(), starts.end(), t) - starts.begin());
}

// The voice's elements from..to-1 as score chords; to is clamped to the
// elements there are.
QVector<ScoreChord> chordsOf(const QuantVoices &qv, int voice, int from, int to)
{
    QVector<ScoreChord> chords;
    // A voice that the table has but the quantised music lacks gives an empty list, which keeps
    // the lists in step with the positions. A from at or beyond to gives an empty list as well.
    if (voice >= qv.voiceCount())
        return chords;
    const std::vector<QuantElem> &elems = qv.elements(voice);
    to = std::min(to, int(elems.size()));
    for (int i = from; i < to; ++i) {
        ScoreChord c;
        elems[size_t(i)].toScoreChord(c);
        chords.append(c);
    }
    return chords;
}

const std::vector<CFraction> &startsOf(const QuantVoices &qv, int voice)
{
    static const std::vector<CFraction> none;
    return voice < qv.voiceCount() ? qv.starts(voice) : none;
}

// A page text object at the default page anchor with the given properties.
void insertPageText(StaviraDoc &doc, const QString &text, int fontSize, int weight, int f1, int f2, int f3, int x,
                    int y)
{
    TPos pos(-1, 0, 0, 0, 0, 0, 0);
    TSelection sel(pos);
    sel.Reset();
    StaviraDrawObj *obj = doc.insertNewDrawObj(sel, StaviraDrawObj::TYPE_TEXT, QString(), QByteArray(), nullptr);
    // Without an object the text is left out and the build goes on.
    if (!obj)
        return;
    DrawObjProps props;
    // Read first, so that properties not set below keep the values of the new object.
    obj->getProps(props);
    props.text = text;
    props.fontSize = fontSize;
    props.fontWeight = weight;
    props.alignment = 4;
    props.relToPrintArea = f1;
    props.everyPage = f2;
    props.pageNumber = f3;
    props.x = x;
    props.y = y;
    obj->setProps(props, QString());
}

// The first "temp" + n + ".vltx" in the folder that does not exist.
QString uniqueTempScorePath(const QString &dir)
{
    for (int n = 0;; ++n) {
        const QString path = QStringLiteral("%1/temp%2.vltx").arg(dir).arg(n);
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace

// An explicit lib wins over the kernel's. With neither, m_lib stays null and buildDoc returns
// null.
RecogExport::RecogExport(QObject *parent, Stavira *lib)
    : QObject(parent), m_lib(lib ? lib : (theKernel ? theKernel->staviraLib() : nullptr))
{
}

RecogExport::~RecogExport()
{
    // The list also holds documents whose layout was refused and those replaced by later builds.
    // The library has to outlive this object.
    if (m_lib)
        for (StaviraAbstractDoc *doc : m_createdDocs)
            m_lib->closeDoc(doc);
}

bool RecogExport::needsRebuild() const
{
    // Also holds after setOutdated and after a refused layout, since both leave m_exportDoc null.
    return !m_exportDoc || !layoutEquals(m_builtSettings, m_settings);
}

StaviraDoc *RecogExport::buildDoc(RecogDoc *doc)
{
    // Checked before locking, so reusing a build takes no mutex.
    if (!needsRebuild())
        return m_exportDoc;
    if (!doc)
        return nullptr;
    // Beat table first, then the tones (the document's lock order).
    std::lock_guard<std::recursive_mutex> beatLock(doc->beatMutex());
    // Both locks are held until the inner build returns, because src points into the document's
    // tables instead of copying them.
    std::lock_guard<std::recursive_mutex> toneLock(doc->toneMutex());
    Source src;
    src.voiceTable = &doc->voiceTable();
    src.key = doc->toneTable().key;
    src.time = doc->beatTab().musicTime();
    src.upbeat = doc->beatTab().upbeat();
    src.tempoMap = &doc->beatTab().tempoMap();
    src.quantVoices = &doc->quantVoices();
    return buildDoc(src);
}

StaviraDoc *RecogExport::buildDoc(const Source &src)
{
    // Reuse the last build while the layout settings are the same.
    if (!needsRebuild())
        return m_exportDoc;
    if (!m_lib || !src.voiceTable || !src.tempoMap || !src.quantVoices)
        return nullptr;
    const VoiceTable &vt = *src.voiceTable;
    const QuantVoices &qv = *src.quantVoices;

    // The clamped margins and a new empty document.
    const QMargins margins = m_settings.clampedMargins();
    StaviraDoc *doc = m_lib->createEmptyDoc(QStringLiteral("doc"));
    m_exportDoc = doc;
    // Noted before the template is tried, so that the destructor closes the document even when the
    // layout is refused.
    m_createdDocs.push_back(doc);

    // The page layout template.
    ScoreLayoutTemplateParams params;
    params.systemCount = 1;
    params.firstSystemSigns = true;
    for (int s = 0; s < vt.numStaves(); ++s)
        params.staffKeys.append(vt.staffKey(s, src.key).fifths);
    params.meter = src.time.toMeter();
    params.voicesPerStaff = vt.voicesPerStaff();
    params.pageSize = QSize(roundHalfAwaySat(m_settings.pageWidth), roundHalfAwaySat(m_settings.pageHeight));
    params.landscape = m_settings.landscape;
    params.margins = margins;
    params.firstPageNumber = 1;
    // The voice table's share is added to the setting and may be negative; a sum below zero
    // becomes 0, as with 300 and -500.
    params.systemDistTop = std::max(0, m_settings.sysDistTop + vt.systemsTop());
    params.systemDistBetween = std::max(0, m_settings.sysDistBetween + vt.systemsBetween());
    if (!doc->layout()->createEmptyTemplate(params, vt.xml().toUtf8())) {
        // Makes needsRebuild hold, so that the next call tries again rather than returning a
        // document without a layout.
        m_exportDoc = nullptr;
        return nullptr;
    }

    // The pickup: the part of the first bar before the upbeat's beats.
    CFraction p;
    // In a bar of length 1 an upbeat of 1/4 gives p = 3/4. Without an upbeat p stays zero and the
    // pickup pass below is skipped.
    if (CFraction() < src.upbeat)
        p = src.time.barLength() - src.upbeat;
    const CFraction end = qv.maxEnd();
    m_pickup = p;
    m_contentEnd = end;
    const int numVoices = vt.numVoices();
    ScorePropsChordsTupletsMeta meta;
    meta.beamByMeter = true;
    meta.tupletBrackets = true;

    // The pickup bar: every voice's elements that start before p.
    if (CFraction() < p) {
        const QVector<TPos> positions = voiceEnds(*doc, vt);
        QVector<QVector<ScoreChord>> chords;
        for (int v = 0; v < numVoices; ++v)
            chords.append(chordsOf(qv, v, 0, lowerBound(startsOf(qv, v), p)));
        doc->insertChordSequence(positions, chords, meta, {}, QString(), false, true);
    }

    // The rest of the music up to E; the closing rests after it stay out.
    {
        // The ends are taken anew, because the pickup pass may have moved them; the earlier
        // positions would put this music in front of the pickup's notes.
        const QVector<TPos> positions = voiceEnds(*doc, vt);
        QVector<QVector<ScoreChord>> chords;
        for (int v = 0; v < numVoices; ++v) {
            const std::vector<CFraction> &starts = startsOf(qv, v);
            // The range is half open: an element starting exactly at p belongs here and not to the
            // pickup, so none is inserted twice, and one starting at end is left out.
            chords.append(chordsOf(qv, v, lowerBound(starts, p), lowerBound(starts, end)));
        }
        doc->insertChordSequence(positions, chords, meta, {}, QString(), false, false);
    }

    // An empty piece gets neither bar line nor tempo, which also keeps the division by len below
    // away from zero.
    if (CFraction() < end) {
        // The final bar line at the end of the first voice of the first staff.
        TPos pos(0, 0, 0, 0, 0, 0, 0);
        // Counted only now, after both insertions, so that the bar line lands behind the last
        // note.
        pos.setNoteObj(doc->numNoteObjs(pos));
        TSelection sel(pos);
        sel.Reset();
        ScorePropsFixedBarline barline;
        barline.kind = ScorePropsFixedBarline::FINAL;
        barline.value = 0;
        doc->insertFixedBarline(sel, barline, true);

        // The tempo: one for the whole piece, or one record per beat.
        if (!m_settings.dynamicTempo) {
            const double len = end.toDouble();
            const double secs = src.tempoMap->rhythmTToTime(len);
            // The average over the whole piece: 8 whole notes in 16 s are 2 s each, which gives
            // 240 / 2 = 120. The result is held within 10 to 720.
            const int tempo = std::clamp(roundHalfAwaySat(240.0 / (secs / len)), 10, 720);
            ScorePropsSys sys;
            doc->getSysProps(TSelection(), sys);
            sys.tempo = tempo;
            doc->setSysProps(TSelection(), sys, QString());
        } else {
            const CFraction step(1, std::max(1, src.time.denominator));
            QVector<ScoreTempoRecord> records;
            // Steps in exact fractions, so no rounding error builds up over a long piece. With a
            // denominator of 4 and an end of 2 this makes 8 records, at 0, 1/4 and so on up to
            // 7/4.
            for (CFraction x; x < end; x = x + step) {
                ScoreTempoRecord r;
                r.system = 0;
                r.sysTime = roundHalfAwaySat(x.toDouble() * TICKS_PER_WHOLE);
                r.flags = 0;
                r.tempo = 240.0 / src.tempoMap->tempoAtRhythmT(x.toDouble());
                records.append(r);
            }
            doc->setTempoRecords(records, QString());
        }
    }

    addSystemsAndPageTexts(*doc, m_settings);

    // Set last, from the settings this build used; needsRebuild and both output methods compare
    // against it.
    m_builtSettings = m_settings;
    return doc;
}

void RecogExport::addSystemsAndPageTexts(StaviraDoc &doc, const RecogExportSettings &settings)
{
    // Systems.
    ScoreDivisionParams division;
    division.uniformFill = settings.uniformFill ? 1 : 0;
    division.barsPerSystem = settings.barsPerSystem;
    division.justifyLastSystem = 0;
    division.breakAtFixedBarlines = 1;
    division.pickupApart = 0;
    // Divides the score as it stands, so the music has to be inserted before.
    doc.divideScore(TSelection(), division, false);

    // Title and page numbers, centred over the print area.
    const QMargins margins = settings.clampedMargins();
    // Measured within the print area, hence without the left margin: a width of 21000 with margins
    // of 2000 on both sides gives 8500. The margins are the clamped ones, as in the template.
    const int x = roundHalfAwaySat((settings.effectivePageWidth() - margins.left() - margins.right()) / 2);
    if (!settings.title.isEmpty())
        insertPageText(doc, settings.title, 15, 75, 1, 0, 0, x, 600);
    // Sits 600 beyond the height of the print area: a page height of 29700 with margins of 2000
    // above and below gives 25700 + 600 = 26300.
    if (settings.pageNumbers)
        insertPageText(doc, QStringLiteral("#"), 11, 50, 1, 1, 1, x,
                       roundHalfAwaySat(settings.effectivePageHeight() - margins.top() - margins.bottom() + 600));

    // Bar numbers at every system's start.
    if (settings.barNumbers) {
        ScorePropsScore props;
        doc.getScoreProps(props);
        props.barNumberMode = 1;
        props.barNumberInterval = 8;
        props.barNumberFontSize = 11;
        doc.setScoreProps(props, QString());
    }
}

bool RecogExport::exportToFile(StaviraView *view, QString &error)
{
    // The checks run before anything is opened, so a refused call leaves an existing file
    // untouched.
    Q_UNUSED(view)
    if (!m_exportDoc || !layoutEquals(m_builtSettings, m_settings)) {
        error = tr("Interner Fehler: Export-Dokument ist nicht auf dem neuesten Stand.");
        return false;
    }
    if (m_settings.fileName.isEmpty()) {
        error = tr("Fehler: Keine Datei angegeben.");
        return false;
    }
    const QString path = m_settings.fileNameWithSuffix();
    if (QFileInfo(path).isRelative()) {
        error = tr("Fehler: Der Dateiname muss eine Pfadangabe enthalten.");
        return false;
    }
    if (m_settings.format == RecogExportSettings::FORMAT_PDF) {
        // The same page layout and drawing as the page view; a failed run leaves
        // no half-written file behind.
        StaviraPages pages;
        pages.setDoc(m_exportDoc);
        QSaveFile file(path);
        bool ok = file.open(QIODevice::WriteOnly);
        QString pdfError;
        if (ok) {
            // The inner scope ends the writer before the commit, so that it is done with the file
            // by then.
            QPdfWriter writer(&file);
            writer.setTitle(m_settings.title);
            ok = pages.writePdf(&writer, pdfError, nullptr);
        }
        // Only the commit puts the new content in place of an existing file. After a failure it is
        // not reached, and QSaveFile drops what was written.
        ok = ok && file.commit();
        if (!ok) {
            // pdfError is empty when opening or committing failed; the message then comes from the
            // file.
            error = pdfError.isEmpty() ? QStringLiteral("%1: %2").arg(path, FileErrorText::writeError(file)) : pdfError;
            return false;
        }
        return true;
    }
    const int type = m_settings.format == RecogExportSettings::FORMAT_MUSICXML ? Stavira::FILE_MUSICXML
                                                                                 : Stavira::FILE_SCORE_XML;
    // m_lib needs no null check here, since m_exportDoc is only set by a build, which requires the
    // library.
    if (!m_lib->saveDoc(m_exportDoc, path, type, nullptr, true, true)) {
        error = m_lib->lastError();
        return false;
    }
    return true;
}

bool RecogExport::transferToNotationProgram(QString &error)
{
    if (!m_exportDoc || !layoutEquals(m_builtSettings, m_settings)) {
        error = tr("Interner Fehler: Export-Dokument ist nicht auf dem neuesten Stand.");
        return false;
    }
    using VltHelper::VltIPCVeltranoClient;
    VltHelper::VltIPCServerEntry entry;
    if (!VltIPCVeltranoClient::findInstalledServer(VltIPCVeltranoClient::PROGRAM, entry, false)) {
        error = tr("Fehler: Es ist kein Veltrano installiert (benötigt wird Version 8 oder höher).");
        return false;
    }
    // Connecting comes before saving, so a program that cannot be reached costs no temporary file.
    VltIPCVeltranoClient client(entry.version);
    if (!client.ensureConnected(TRANSFER_CONNECT_SEC)) {
        error = client.lastError();
        return false;
    }
    const QString docName = m_settings.title.isEmpty() ? tr("%1-Import").arg(APP_SHORT_NAME) : m_settings.title;

    // A folder of our own (mode 0700): in the shared temporary folder another
    // user could plant the file's name as a link to write the score through.
    QTemporaryDir privateDir(QDir::tempPath() + QStringLiteral("/marisco-transfer-XXXXXX"));
    if (!privateDir.isValid()) {
        error = QStringLiteral("%1: %2").arg(QDir::tempPath(), privateDir.errorString());
        return false;
    }
    const QString path = uniqueTempScorePath(privateDir.path());
    if (!m_lib->saveDoc(m_exportDoc, path, Stavira::FILE_SCORE_XML, nullptr, true, true)) {
        error = m_lib->lastError();
        privateDir.remove();
        return false;
    }
    // Zero is success. A negative result has its text in the client, a positive one gets a general
    // message.
    const int r = client.openFile(path, true, true, docName, nullptr);
    if (r < 0)
        error = client.lastError();
    else if (r > 0)
        error = tr("Unbekannter Fehler bei der Übernahme nach Veltrano.");
    // Runs for success and failure alike, which is why r is examined again only afterwards.
    QFile::remove(path);
    privateDir.remove();
    if (r != 0)
        return false;
    client.activateMainWindow();
    return true;
}
