// The project file of a recognition document: writing, reading with its
// checks, and finding the project's recording again.
#include "kernel/recogDoc/RecogDoc.h"

#include "CBackgrWorkGroup.h"
#include "CBackgrWorkProt.h"
#include "FileErrorText.h"
#include "SerArchive.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDocCom.h"
#include "kernel/recogDoc/VoiceValuesUserData.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/WaveSpectrumCalc.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <memory>

namespace {

const QString CANCEL = QStringLiteral("CANCEL");
const QString SELECT = QStringLiteral("SELECT");
const QString FORCE = QStringLiteral("FORCE");

// Longer analysis windows than this are no setting the program makes; a
// stored one would size the FFT by an unchecked number.
constexpr double MAX_WINDOW_SEC = 10.0;

bool finitePositive(double x)
{
    return std::isfinite(x) && x > 0.0;
}

// Equal up to the rounding of a product of a few doubles.
bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

// A position stored in the file, within [0, duration]; NaN as 0.
double clampStored(double t, double duration)
{
    if (!(t > 0.0))
        return 0.0;
    return t > duration ? duration : t;
}

// Asks the messenger; without a receiver the answer stays "CANCEL". A force
// that was not offered counts as a cancel, so no path takes a recording of
// another format.
QString askQuery(RecogDocComQueryAudioFile &query)
{
    if (theKernel && theKernel->recogDocCom())
        emit theKernel->recogDocCom()->si_queryAudioFile(query);
    if (query.answer == FORCE && !query.allowForce)
        return CANCEL;
    return query.answer;
}

// The chosen path, or empty when the user cancelled.
QString askSelection(const QString &suggestion)
{
    QString path = suggestion;
    if (theKernel && theKernel->recogDocCom())
        emit theKernel->recogDocCom()->si_selectAudioFile(path);
    return path;
}

} // namespace

bool RecogDoc::writeProject(const QString &fileName, QString &err)
{
    if (!m_contentInfo.accepted) {
        err = tr("Es liegt eine spezielle (alte) Datei vor, die nicht gespeichert werden kann.");
        return false;
    }
    const QString fail = tr("Fehler beim Speichern von Datei '%1': %2");
    // A temporary file beside the target, renamed over it only after the
    // whole project was written: a failed write leaves the old project.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        err = fail.arg(fileName, FileErrorText::writeError(file));
        return false;
    }
    QDataStream stream(&file);
    initArchiveStream(stream);
    SerArchive ar(&stream, true, true);
    qint32 magic = PROJECT_MAGIC;
    serInt32(ar, magic);
    const RecogContentInfo before = m_contentInfo;
    m_contentInfo.setAudioPaths(before.audioFilePath(2, QString()), fileName);
    serialize(ar);
    // commit() would rename a file whose last buffered bytes could not be
    // written (a full disk): flush them first and look.
    if (stream.status() != QDataStream::Ok || !file.flush()) {
        err = fail.arg(fileName, FileErrorText::writeError(file));
        file.cancelWriting();
        m_contentInfo = before;
        return false;
    }
    if (!file.commit()) {
        err = fail.arg(fileName, FileErrorText::writeError(file));
        m_contentInfo = before;
        return false;
    }
    return true;
}

bool RecogDoc::readProject(const QString &fileName, QString &err)
{
    const QString openFail = tr("Fehler beim Öffnen von Datei '%1': %2");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        err = openFail.arg(fileName, file.errorString());
        return false;
    }
    QDataStream stream(&file);
    initArchiveStream(stream);
    SerArchive ar(&stream, false, true);
    qint32 magic = 0;
    serInt32(ar, magic);
    if (!ar.ok() || magic != PROJECT_MAGIC) {
        err = tr("Fehler beim Öffnen von Datei '%1': Unbekanntes Dateiformat.").arg(fileName);
        return false;
    }
    // The voices' GUI state travels in the voice table as this type.
    VoiceValuesUserData::registerMetaType();
    try {
        serialize(ar);
    } catch (const WrongVersionException &) {
        err = tr("Fehler beim Öffnen von Datei '%1': Die Datei wurde mit einer neueren Programmversion erstellt. "
                 "Aktualisieren Sie das Programm, um die Datei laden zu können.")
                  .arg(fileName);
        return false;
    }
    if (!ar.ok()) {
        err = openFail.arg(fileName, tr("Die Datei ist unvollständig oder beschädigt."));
        return false;
    }
    file.close();

    std::unique_ptr<CWavePool> pool0, pool1;
    {
        CWavePool *p0 = nullptr, *p1 = nullptr;
        if (!findAudioFile(fileName, p0, p1)) {
            err = CANCEL;
            return false;
        }
        pool0.reset(p0);
        pool1.reset(p1);
    }
    // Declared after the pools, so that a failure deletes the group first.
    std::unique_ptr<CBackgrWorkGroup> group(theKernel ? theKernel->createBackgrWorkGroup(QString()) : nullptr);
    CBackgrWorkProt *prot = nullptr;
    if (group) {
        prot = group->addProt(QStringLiteral("SPEC"), tr("Rekonstruiere Spektrum..."));
        group->start();
    }
    // The stored counts were checked against what this area gives, so the
    // recomputed spectrum has them.
    if (!calcSpec(pool0.get(), pool1.get(), m_contentInfo.analysis, false, err, prot))
        return false;
    protSetProgress(prot, 1.0);
    pool0.reset();
    pool1.reset();
    m_duration = m_spectra[0]->specSampleTime() * m_frameCount;
    // Its samples come on demand.
    m_toneCarpet->setNumChan(m_numChannels);
    m_toneCarpet->setNumSamples(m_frameCount);
    group.reset();
    initToneRecog();
    m_researchPathsValid = false;
    return true;
}

void RecogDoc::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    m_contentInfo.serialize(ar);
    serInt32(ar, m_numChannels);
    serInt32(ar, m_frameCount);
    serDouble(ar, m_duration);
    serInt32(ar, m_lowestPitch);
    serInt32(ar, m_highestPitch);
    serInt32(ar, m_numKeys);
    serDouble(ar, m_stdPitchFrq);
    m_toneAreas.serialize(ar);
    if (!ar.ok())
        return;
    m_beatTab.serialize(ar);
    if (!ar.ok())
        return;
    m_voiceTable.serialize(ar);
    if (!ar.ok())
        return;
    m_toneTable.serialize(ar);
    if (!ar.isStoring()) {
        if (!ar.ok())
            return;
        if (!storedStateValid()) {
            ar.stream->setStatus(QDataStream::ReadCorruptData);
            return;
        }
        rebuildQuantVoices();
    }
    m_exportSettings.serialize(ar);
    serDouble(ar, m_playCursor);
    serDouble(ar, m_playStart);
    if (!ar.isStoring()) {
        m_playCursor = clampStored(m_playCursor, m_duration);
        m_playStart = clampStored(m_playStart, m_duration);
    }
    serializeUserData(ar);
}

void RecogDoc::serializeUserData(SerArchive &ar)
{
    QVariant data = userData();
    if (ar.isStoring()) {
        serVariant(ar, data);
        return;
    }
    // The view's state is a type of the GUI. Where it is not registered (the
    // headless tool, before the views exist) the project opens without it:
    // being the last field, nothing after it is lost.
    QIODevice *device = ar.stream->device();
    const qint64 at = device->pos();
    quint32 type = 0;
    qint8 isNull = 0;
    *ar.stream >> type >> isNull;
    if (!ar.ok())
        return;
    if (type == QMetaType::User) {
        QByteArray name;
        *ar.stream >> name;
        if (!ar.ok())
            return;
        if (QMetaType::type(name.constData()) == QMetaType::UnknownType) {
            setUserData(QVariant());
            return;
        }
    }
    if (!device->seek(at)) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }
    serVariant(ar, data);
    if (ar.ok())
        setUserData(data);
}

bool RecogDoc::storedStateValid() const
{
    const RecogContentInfo::AudioFile &audio = m_contentInfo.audio;
    const RecogContentInfo::Analysis &an = m_contentInfo.analysis;
    if ((audio.channels != 1 && audio.channels != 2) || audio.sampleRate <= 0 || audio.numSamples <= 0)
        return false;
    if (an.firstSample < 0 || an.lastSample <= an.firstSample || (an.karaoke != 0 && an.karaoke != 1))
        return false;
    // Reading recomputes spectrum 0 only: a document of two spectrum channels
    // is none that this program makes.
    if (an.numChannels != 1 || m_numChannels != an.numChannels)
        return false;
    if (!finitePositive(an.windowSec) || an.windowSec > MAX_WINDOW_SEC || !finitePositive(an.frameRate) ||
        !std::isfinite(an.maxFrq) || an.maxFrq < 0.0)
        return false;
    if (m_lowestPitch != LOWEST_PITCH || m_highestPitch != HIGHEST_PITCH || m_numKeys != NUM_KEYS ||
        !finitePositive(m_stdPitchFrq))
        return false;
    // One frame count throughout, and the one that the stored area gives:
    // counted no further than the tone areas' frames, which the file holds.
    if (an.frameCount < 1 || m_frameCount != an.frameCount || m_toneAreas.numSamples != an.frameCount ||
        m_beatTab.tickCount() != an.frameCount)
        return false;
    if (m_toneAreas.minPitch != LOWEST_PITCH || m_toneAreas.maxPitch != HIGHEST_PITCH)
        return false;
    int frames = 0, bins = 0;
    if (!Wave_fftSpectrumCounts(audio.sampleRate, an.firstSample, an.lastSample,
                                Wave_calcFFTSize(an.windowSec, audio.sampleRate), an.frameRate, an.maxFrq,
                                an.frameCount, frames, bins) ||
        frames != an.frameCount || bins != an.binCount)
        return false;
    if (!nearlyEqual(m_duration, (1.0 / an.frameRate) * an.frameCount))
        return false;
    if (m_voiceTable.numVoices() < 1 || m_voiceTable.numVoices() != m_toneTable.voiceCount())
        return false;
    // Times far outside the recording would let the chord building write
    // billions of elements.
    return m_toneTable.fitsRecording(m_beatTab);
}

bool RecogDoc::findAudioFile(const QString &projectFileName, CWavePool *&pool0, CWavePool *&pool1)
{
    pool0 = pool1 = nullptr;
    const RecogContentInfo::AudioFile stored = m_contentInfo.audio;
    QString path;
    for (int candidate = 0; candidate < 3 && path.isEmpty(); ++candidate) {
        const QString p = m_contentInfo.audioFilePath(candidate, projectFileName);
        if (QFileInfo(p).isFile())
            path = p;
    }
    if (path.isEmpty()) {
        RecogDocComQueryAudioFile query;
        query.info = tr("Die zum Projekt gehörige Audio-Datei <b>%1</b> konnte nicht gefunden werden.")
                         .arg(stored.fileName);
        query.details = tr("<p>An folgenden Stellen wurde gesucht:</p><ul style='margin-left: 1em; "
                           "-qt-list-indent:0'><li>Im Verzeichnis der Projektdatei</li>");
        if (!stored.relDir.isEmpty())
            query.details += tr("<li>Im relativen Pfad zur Projektdatei: '%1'</li>").arg(stored.relDir);
        query.details += tr("<li>Im absoluten Pfad: '%2'</li>").arg(stored.absDir) + "</ul>";
        query.selectText = tr("Datei von Hand wählen...");
        query.allowForce = false;
        if (askQuery(query) == CANCEL)
            return false;
        path = askSelection(m_contentInfo.audioFilePath(2, projectFileName));
        if (path.isEmpty())
            return false;
    }

    RecogContentInfo::AudioFile found;
    for (;;) {
        QString loadErr;
        const bool loaded = loadAudioFile(path, pool0, pool1, found, loadErr);
        if (!loaded && loadErr == CANCEL)
            return false;
        if (loaded && found.md5 == stored.md5 && found.channels == stored.channels &&
            found.sampleRate == stored.sampleRate)
            break;
        RecogDocComQueryAudioFile query;
        const QString name = QFileInfo(path).fileName();
        query.selectText = tr("Andere Datei wählen...");
        if (loaded) {
            query.info = tr("Die vorgefundene Audio-Datei <b>%1</b> hat Abweichungen gegenüber dem Original.")
                             .arg(name);
            query.details = tr("<p><b>Pfad der Audio-Datei:</b></p><p>%1</p><p><b>Abweichungen:</b></p><ul "
                               "style='margin-left: 1em; -qt-list-indent:0'>")
                                .arg(path);
            if (found.channels != stored.channels)
                query.details += tr("<li>Anzahl Stereokanäle (erwartet: %1, gefunden: %2)</li>")
                                     .arg(stored.channels)
                                     .arg(found.channels);
            if (found.sampleRate != stored.sampleRate)
                query.details += tr("<li>Sample-Rate (erwartet: %1 Hz, gefunden: %2 Hz)</li>")
                                     .arg(stored.sampleRate)
                                     .arg(found.sampleRate);
            if (found.numSamples != stored.numSamples)
                query.details += tr("<li>Länge (erwartet: %1 Samples, gefunden: %2 Samples)</li>")
                                     .arg(stored.numSamples)
                                     .arg(found.numSamples);
            if (found.md5 != stored.md5)
                query.details += tr("<li>Inhaltliche Unterschiede (Prüfsumme)</li>");
            query.details += "</ul>";
            query.allowForce = found.channels == stored.channels && found.sampleRate == stored.sampleRate;
        } else {
            query.info = tr("Fehler beim Laden der zum Projekt gehörigen Audio-Datei <b>%1</b>.").arg(name);
            query.details =
                tr("<p><b>Pfad der Audio-Datei:</b></p><p>%1</p><p><b>Fehler:</b></p><p>%2</p>").arg(path, loadErr);
            query.allowForce = false;
        }
        const QString answer = askQuery(query);
        if (answer == FORCE)
            break;
        delete pool0;
        delete pool1;
        pool0 = pool1 = nullptr;
        if (answer == CANCEL)
            return false;
        path = askSelection(path);
        if (path.isEmpty())
            return false;
    }
    m_contentInfo.setAudioPaths(path, projectFileName);
    m_contentInfo.audio.md5 = found.md5;
    m_contentInfo.audio.numSamples = found.numSamples;
    return true;
}
