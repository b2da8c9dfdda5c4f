// Research data sets: a recognition document filled from a stored spectrum
// and tone carpet with reference notes, instead of from a recording.
#include "kernel/recogDoc/RecogDoc.h"

#include "AppStatics.h"
#include "SerArchive.h"
#include "kernel/recogDoc/MusicDataset.h"
#include "kernel/recogDoc/MusicNet.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneAreaAnalyzer.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

// Both placeholders are filled by one two-argument arg() call, so a path that itself contains "%2"
// is not mistaken for the place of the reason.
const QString READ_FAIL = QStringLiteral("RecogDoc::loadForschungDoc - Error reading file '%1': %2");
const QString DAMAGED = QStringLiteral("the file is truncated or damaged");

// Reads one archive file through load(); false with the reading error.
bool readArchiveFile(const QString &path, const std::function<bool(SerArchive &)> &load, QString &err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err = READ_FAIL.arg(path, file.errorString());
        return false;
    }
    QDataStream stream(&file);
    initArchiveStream(stream);
    SerArchive ar(&stream, false, true);
    // Without a progress protocol a false load is a damaged stream.
    if (!load(ar) || !ar.ok()) {
        // An error reported by the device wins, since it names the cause. If the device reports
        // none, the bytes themselves were at fault and the general text stands in.
        err = READ_FAIL.arg(path, file.error() != QFileDevice::NoError ? file.errorString() : DAMAGED);
        return false;
    }
    return true;
}

// NaN fails both tests and infinity the first. The frame time must pass here because note times
// are divided by it further down.
bool finitePositive(double x)
{
    return std::isfinite(x) && x > 0.0;
}

} // namespace

const char *const RecogDoc::MUSICNET_PREFIX = "MusicNet_";

// Splits a data set name into a file stem and a directory. "MusicNet_1234" gives the id "1234" and
// the directory MusicNet finds for it; "musicnet_1234" is a plain name, as the case must match. A
// plain name always succeeds here: a directory that does not exist shows only when the spectrum
// file fails to open.
bool RecogDoc::forschungDataDir(const QString &name, QString &id, QString &dir, QString &err)
{
    const QLatin1String prefix(MUSICNET_PREFIX);
    if (name.startsWith(prefix, Qt::CaseSensitive)) {
        id = name.mid(prefix.size());
        return MusicNet().dirForID(id, false, dir, err);
    }
    id = name;
    dir = AppStatics::moduleDir() + QStringLiteral("/_project/Forschung/data");
    return true;
}

bool RecogDoc::loadForschungDoc(const QString &name, QString &err)
{
    // Everything is read and checked first: a failure leaves the document as
    // it was, and no check of the recognisers (which end the program) can
    // fail on what was read.
    QString id, dir;
    if (!forschungDataDir(name, id, dir, err))
        return false;
    const QString base = dir + QLatin1Char('/') + id;
    const bool musicNet = name.startsWith(QLatin1String(MUSICNET_PREFIX), Qt::CaseSensitive);

    // A missing settings file is no error: the standard pitch stays 440 Hz.
    const QString iniPath = base + QStringLiteral(".ini");
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        err = READ_FAIL.arg(iniPath, ini.status() == QSettings::FormatError ? QStringLiteral("malformed settings")
                                                                             : QStringLiteral("cannot be read"));
        return false;
    }
    ini.beginGroup(QStringLiteral("info"));
    const QVariant stdPitchValue = ini.value(QStringLiteral("stdPitchFrq"), 440.0);
    bool stdPitchOk = false;
    // The conversion alone is not enough: the texts "nan" and "inf" convert successfully, and so
    // does "0".
    const double stdPitch = stdPitchValue.toDouble(&stdPitchOk);
    if (!stdPitchOk || !finitePositive(stdPitch)) {
        err = READ_FAIL.arg(iniPath, QStringLiteral("stdPitchFrq '%1' is no frequency").arg(stdPitchValue.toString()));
        return false;
    }

    const QString specPath = base + QStringLiteral(".spec");
    const QString carpetPath = base + QStringLiteral(".carpet");
    // The objects are held by smart pointers until all checks are passed, so that each early
    // return frees them and the document's own spectrum stays in place.
    auto spectrum = std::make_unique<CWaveSpectrum>();
    if (!readArchiveFile(specPath, [&](SerArchive &ar) { return spectrum->serialize(ar, true, nullptr); }, err))
        return false;
    auto carpet = std::make_unique<CToneCarpet>();
    if (!readArchiveFile(carpetPath, [&](SerArchive &ar) { return carpet->serialize(ar, nullptr); }, err))
        return false;
    const int frameCount = spectrum->numSamples();
    const double frameSec = spectrum->specSampleTime();
    if (frameCount < 1) {
        err = READ_FAIL.arg(specPath, QStringLiteral("the spectrum has no frames"));
        return false;
    }
    if (!finitePositive(frameSec) || spectrum->numFrqs() < 2) {
        err = READ_FAIL.arg(specPath, QStringLiteral("the spectrum's format is invalid"));
        return false;
    }
    if (carpet->numChan() != 1) {
        err = READ_FAIL.arg(carpetPath, QStringLiteral("the tone carpet is not mono"));
        return false;
    }
    // The document keeps one frame count, taken from the spectrum, and uses it for the carpet as
    // well; both must therefore have the same length.
    if (carpet->numSamples() != frameCount) {
        err = READ_FAIL.arg(carpetPath, QStringLiteral("the tone carpet has %1 samples, the spectrum %2")
                                            .arg(carpet->numSamples())
                                            .arg(frameCount));
        return false;
    }

    std::vector<MusicDatasetNote> notes;
    const QString tonesPath = base + QStringLiteral(".tones");
    // A .tones file takes precedence over the notes of MusicNet. With neither source, the voice
    // and tone tables are not rebuilt below.
    const bool haveTones = QFileInfo::exists(tonesPath);
    if (haveTones) {
        if (!MusicDataset::loadNoteFile(tonesPath, notes, err))
            return false;
    } else if (musicNet) {
        if (!MusicNet().readNotes(id, notes, err))
            return false;
    }

    // ---- the document from what was read
    m_researchPathsValid = false;
    m_contentInfo = RecogContentInfo();
    delete m_spectra[0];
    // The document owns this spectrum through a plain pointer, hence the delete before it and the
    // release here.
    m_spectra[0] = spectrum.release();
    *m_toneCarpet = std::move(*carpet);
    m_numChannels = 1;
    m_frameCount = frameCount;
    m_duration = frameSec * frameCount;
    m_lowestPitch = LOWEST_PITCH;
    m_highestPitch = HIGHEST_PITCH;
    m_numKeys = NUM_KEYS;
    m_stdPitchFrq = stdPitch;
    m_beatTab.init(m_frameCount, frameSec);
    m_exportSettings = RecogExportSettings();

    if (haveTones || musicNet) {
        // Voice i holds the i-th instrument number in ascending order, also
        // one whose every note is dropped below.
        std::map<qint32, int> voiceOf;
        // This pass only collects the distinct instrument numbers; voices can be numbered only
        // once the map is complete. Instruments 41, 1 and 7 become voices 2, 0 and 1.
        for (const MusicDatasetNote &n : notes)
            voiceOf.emplace(n.instrument, 0);
        int voices = 0;
        for (auto &entry : voiceOf)
            entry.second = voices++;
        m_voiceTable.setDefault(voices);
        m_voiceTable.clampPitchRanges(LOWEST_PITCH, HIGHEST_PITCH);
        m_toneTable.reset(voices);
        for (const MusicDatasetNote &n : notes) {
            if (n.pitch < LOWEST_PITCH || n.pitch > HIGHEST_PITCH)
                continue;
            // A NaN end would pass through min and max below unchanged and reach the cast to an
            // integer.
            if (!std::isfinite(n.start) || !std::isfinite(n.end))
                continue;
            // Frames compared as doubles: a far-off time never meets an int.
            const double startFrame = std::floor(n.start / frameSec + 0.5);
            // Times are rounded to the nearest frame: at 0.01 s per frame, a start of 1.234 s is
            // frame 123. A note starting outside the recording is dropped, not moved to its edge.
            if (!(startFrame >= 0.0 && startFrame < frameCount))
                continue;
            double endFrame = std::floor(n.end / frameSec + 0.5);
            // The end is cut at frameCount, one past the last frame, and then raised to give at
            // least one frame: start and end both at frame 123 become 123 and 124. As startFrame
            // is below frameCount, raising it cannot pass the limit again.
            endFrame = std::max(std::min(endFrame, double(frameCount)), startFrame + 1.0);
            RecogTone tone;
            tone.pitch = n.pitch;
            tone.velocity = n.velocity;
            tone.flag = 1;
            tone.startFrame = qint32(startFrame);
            tone.endFrame = qint32(endFrame);
            m_toneTable.tones(voiceOf[n.instrument]).push_back(tone);
        }
        m_toneTable.reindex(-1, true, true);
    }

    // Sized from the voice table, so it has to follow setDefault() above; it also runs when no
    // notes were read.
    m_quantVoices.reset(m_voiceTable.numVoices());
    m_playCursor = m_playStart = 0.0;
    initToneRecog();
    // Needs the pitch range, standard pitch and frame count set above, and must precede the
    // analyzer, which fills these areas.
    m_toneAreas.init(m_lowestPitch, m_highestPitch, m_stdPitchFrq, m_frameCount);
    ToneAreaAnalyzer analyzer;
    analyzer.setReleaseEarly(true);
    analyzer.run(m_toneRecog, &m_toneAreas, nullptr);
    return true;
}
