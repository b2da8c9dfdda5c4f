#include "PlayRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTextStream>
#include <QThread>
#include <QVector>

#include <time.h>

#include <algorithm>
#include <mutex>

#include "ProgramClock.h"
#include "VltTuneAbi.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/SoundManager.h"

namespace {

double processCpuSec()
{
    timespec ts = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool splitKeyValue(const QString &arg, const QString &option, QString &key, QString &value, QString *error)
{
    const int eq = arg.indexOf('=');
    if (eq <= 0) {
        *error = QString("marisco-analyze: --%1 needs KEY=VALUE, not '%2'").arg(option, arg);
        return false;
    }
    key = arg.left(eq);
    value = arg.mid(eq + 1);
    return true;
}

bool parseFlag(const QString &value, bool &out)
{
    if (value != "0" && value != "1")
        return false;
    out = value == "1";
    return true;
}

// The module's capture switch: the library the manager loaded (same path, so
// the same loaded instance). False when there is no module there.
bool setModuleCapture(const QString &wavePath)
{
    QLibrary lib(QCoreApplication::applicationDirPath() + "/vlttune");
    if (!lib.load())
        return false;
    auto fn = reinterpret_cast<VltTune::CaptureFn>(lib.resolve(VltTune::CAPTURE_FUNCTION));
    if (!fn)
        return false;
    const QByteArray path = wavePath.toUtf8();
    fn(wavePath.isEmpty() ? nullptr : path.constData());
    return true;
}

// Where the module's open capture file starts: at the program-clock moment
// clockSec. False when the module has no such switch.
bool setModuleCaptureOrigin(double clockSec)
{
    QLibrary lib(QCoreApplication::applicationDirPath() + "/vlttune");
    if (!lib.load())
        return false;
    auto fn = reinterpret_cast<VltTune::CaptureOriginFn>(lib.resolve(VltTune::CAPTURE_ORIGIN_FUNCTION));
    if (!fn)
        return false;
    fn(clockSec - getTimeSec());
    return true;
}

} // namespace

void PlayRun::addTo(QCommandLineParser &parser) const
{
    for (const QCommandLineOption &o : {playOpt, fromOpt, settingsOpt, configOpt})
        parser.addOption(o);
}

bool PlayRun::parse(const QCommandLineParser &parser, QString *error)
{
    m_wanted = parser.isSet(playOpt);
    m_prefix = parser.value(playOpt);
    m_settings = SoundSettings();
    m_settings.mixer = 0;
    m_settings.metronome = false;
    m_config = SoundManagConfig();
    if (parser.isSet(fromOpt)) {
        bool ok = false;
        m_fromSec = parser.value(fromOpt).toDouble(&ok);
        if (!ok || !(m_fromSec >= 0.0)) {
            *error = "marisco-analyze: --play-from needs seconds of 0 or more";
            return false;
        }
    }
    for (const QString &arg : parser.values(settingsOpt)) {
        QString key, value;
        if (!splitKeyValue(arg, "sound-settings", key, value, error))
            return false;
        bool ok = false;
        if (key == "mixer") {
            const int v = value.toInt(&ok);
            ok = ok && v >= 0 && v <= 100;
            if (ok)
                m_settings.mixer = v;
        } else if (key == "metronome") {
            ok = parseFlag(value, m_settings.metronome);
        } else if (key == "quantised") {
            ok = parseFlag(value, m_settings.quantised);
        } else if (key == "tempo") {
            const double v = value.toDouble(&ok);
            ok = ok && v >= SoundSettings::MIN_TEMPO_F && v <= SoundSettings::MAX_TEMPO_F;
            if (ok)
                m_settings.tempoF = v;
        } else {
            *error = QString("marisco-analyze: --sound-settings: unknown key '%1'").arg(key);
            return false;
        }
        if (!ok) {
            *error = QString("marisco-analyze: --sound-settings: bad value '%1' for %2").arg(value, key);
            return false;
        }
    }
    for (const QString &arg : parser.values(configOpt)) {
        QString key, value;
        if (!splitKeyValue(arg, "sound-config", key, value, error))
            return false;
        if (key == "waveOutDev") {
            m_config.waveOutDev = value;
            continue;
        }
        int *field = key == "waveOutBufLatMs"         ? &m_config.waveOutBufLatMs
                     : key == "waveOutIFFTRate"       ? &m_config.waveOutIFFTRate
                     : key == "waveOutPhaseCorrMode"  ? &m_config.waveOutPhaseCorrMode
                     : key == "waveOutPhaseCorrParam" ? &m_config.waveOutPhaseCorrParam
                     : key == "waveOutLatMs"          ? &m_config.waveOutLatMs
                     : key == "midiOutLatMs"          ? &m_config.midiOutLatMs
                     : key == "recordBeatsLatMs"      ? &m_config.recordBeatsLatMs
                                                      : nullptr;
        if (!field) {
            *error = QString("marisco-analyze: --sound-config: unknown key '%1'").arg(key);
            return false;
        }
        // The program's own ranges: a value it would bring into range on
        // reading is refused here, so a run plays what was asked.
        SoundManagConfig::Range range{};
        SoundManagConfig::range(key, range);
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!ok || v < range.min || v > range.max) {
            *error = QString("marisco-analyze: --sound-config: bad value '%1' for %2 (%3 to %4)")
                         .arg(value, key)
                         .arg(range.min)
                         .arg(range.max);
            return false;
        }
        *field = v;
    }
    return true;
}

bool PlayRun::run(SoundManager &manager, QJsonObject &json, QString *error)
{
    // The files are opened before playing, so a prefix that cannot be written fails at once.
    QFile waveFile(m_prefix + "-wave.wav"), notesFile(m_prefix + "-notes.wav"), eventsFile(m_prefix + "-events.txt");
    for (QFile *f : {&waveFile, &notesFile, &eventsFile})
        if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = "marisco-analyze: cannot write " + f->fileName();
            return false;
        }
    waveFile.close();
    notesFile.close();

    CSoundCapture capture;
    manager.setWaveCapture(&capture);
    const bool moduleCapture = setModuleCapture(notesFile.fileName());
    manager.setConfig(m_config);
    manager.setSoundSettings(m_settings);
    manager.setPlayCursor(m_fromSec);

    // Lines are kept with their program-clock moments and written relative to
    // the captures' frame 0, which is known only once playing has started.
    std::mutex mutex;
    QVector<QPair<double, QString>> lines;
    int noteOns = 0, noteOffs = 0, cursorReports = 0;
    double lastCursor = -1.0;
    auto add = [&](const QString &what) {
        const double now = getTimeSec();
        std::lock_guard<std::mutex> lock(mutex);
        lines.append({now, what});
    };
    QObject ctx;
    QObject::connect(&manager, &SoundManager::si_soundStateChanged, &ctx,
                     [&](SoundManager::SoundState s) { add(QString("state %1").arg(int(s))); });
    QObject::connect(&manager, &SoundManager::si_playCursorChanged, &ctx, [&](double t) {
        add("cursor " + QString::number(t, 'f', 4));
        std::lock_guard<std::mutex> lock(mutex);
        ++cursorReports;
        lastCursor = t;
    });
    // The note signals come from the sequencer's thread: taken there, at once.
    QObject::connect(
        &manager, &SoundManager::si_noteOn, &ctx,
        [&](int voice, int pitch, int vel, double time0, int tone) {
            add(QString("on %1 %2 %3 %4 %5").arg(voice).arg(pitch).arg(vel).arg(time0, 0, 'f', 4).arg(tone));
            std::lock_guard<std::mutex> lock(mutex);
            ++noteOns;
        },
        Qt::DirectConnection);
    QObject::connect(
        &manager, &SoundManager::si_noteOff, &ctx,
        [&](int voice, int pitch) {
            add(QString("off %1 %2").arg(voice).arg(pitch));
            std::lock_guard<std::mutex> lock(mutex);
            ++noteOffs;
        },
        Qt::DirectConnection);

    const double cpu0 = processCpuSec();
    const bool started = manager.setSoundState(SoundManager::SoundAuto);
    const double startSec = manager.autoStartTime();
    // The moment the sound at the cursor is heard: the start plus the latency
    // of the two aligned engines. Frame 0 of both captures and time 0 of the
    // event lines. The module's capture plays at once what it is given, so its
    // frame 0 is when the notes at the cursor go to it (midiLead after the
    // start); a device would sound them after its own latency, at originClock.
    const double originClock = manager.autoStartClock() + manager.latency();
    bool moduleOrigin = false;
    if (started && moduleCapture)
        moduleOrigin = setModuleCaptureOrigin(manager.autoStartClock() + manager.midiLead());
    bool finished = false;
    if (started) {
        // From the moment playing began: making the voices (loading the sound
        // font) may take seconds of its own.
        const double deadline = getTimeSec() + (manager.totalDur() - startSec) / m_settings.tempoF + 5.0;
        while (manager.soundState() != SoundManager::SoundStop && getTimeSec() < deadline) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        finished = manager.soundState() == SoundManager::SoundStop;
    }
    const int endState = int(manager.soundState());
    manager.setSoundState(SoundManager::SoundStop);
    QObject::disconnect(&manager, nullptr, &ctx, nullptr);
    const double cpuSec = processCpuSec() - cpu0;
    // Closing the module's output finishes its capture file.
    manager.deleteVoices();
    if (moduleCapture)
        setModuleCapture(QString());
    manager.setWaveCapture(nullptr);
    if (!started) {
        *error = manager.lastError();
        return false;
    }

    const qint64 waveHead = capture.frameAtClock(originClock);
    if (!capture.saveWave(waveFile.fileName(), nullptr, waveHead)) {
        *error = "marisco-analyze: cannot write " + waveFile.fileName();
        return false;
    }
    QTextStream ts(&eventsFile);
    for (const auto &l : qAsConst(lines))
        ts << QString::number(l.first - originClock, 'f', 4) << " " << l.second << "\n";
    ts.flush();
    if (ts.status() != QTextStream::Ok || !eventsFile.flush()) {
        *error = "marisco-analyze: cannot write " + eventsFile.fileName();
        return false;
    }

    json["sampleRate"] = capture.sampleRate();
    json["channels"] = capture.channels();
    const qint64 heard = capture.heardFrames();
    json["frames"] = double(heard - std::clamp(waveHead, -heard, heard));
    // Seconds of the mixer's output before the captures' frame 0 (the start and
    // the latency), cut from the wave capture; and whether the module's capture
    // was laid on the same frame 0.
    json["waveHeadSec"] = double(waveHead) / std::max(1, capture.sampleRate());
    json["notesAligned"] = moduleOrigin;
    json["latencySec"] = manager.latency();
    json["cursorReports"] = cursorReports;
    json["lastCursorSec"] = lastCursor;
    json["finished"] = finished;
    json["cpuSec"] = cpuSec;
    json["startSec"] = startSec;
    json["endState"] = endState;
    json["waveLeadSec"] = manager.waveLead();
    json["midiLeadSec"] = manager.midiLead();
    json["device"] = manager.voiceDevice();
    json["pitchShift"] = manager.pitchShift();
    json["noteOns"] = noteOns;
    json["noteOffs"] = noteOffs;
    json["moduleVersion"] = manager.soundModuleVersion();
    return true;
}
