#include "PlayRun.h"

#include <QFile>
#include <QTextStream>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "ProgramClock.h"
#include "kernel/sound/CDurSoundSynthX.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/CSoundOutput.h"
#include "wave/CWaveSpectrum.h"

namespace {

// The sound output configuration's defaults.
const int WAVE_OUT_BUF_LAT_MS = 200;
const int WAVE_OUT_IFFT_RATE = 50;
const int WAVE_OUT_PHASE_CORR_MODE = 2;
const int WAVE_OUT_PHASE_CORR_PARAM = 1;
const int WAVE_OUT_LAT_MS = 200;
const int MIDI_OUT_LAT_MS = 50; // automatic note latency of any device but the two Windows synths

double processCpuSec()
{
    timespec ts = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct CursorReport
{
    double clockSec;
    int sample;
};

} // namespace

bool runPlay(const CWaveSpectrum &spectrum, const QString &prefix, QJsonObject &json, QString *error)
{
    // Both files are opened before playing, so a prefix that cannot be written fails at once.
    QFile waveFile(prefix + "-wave.wav"), eventsFile(prefix + "-events.txt");
    for (QFile *f : {&waveFile, &eventsFile})
        if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = "marisco-analyze: cannot write " + f->fileName();
            return false;
        }
    waveFile.close();

    // Of the two latencies the smaller side waits for the larger; positions are
    // reported after the larger. Without notes the wave leads by nothing.
    const double w = WAVE_OUT_LAT_MS / 1000.0, m = MIDI_OUT_LAT_MS / 1000.0;
    const double waveLead = w <= m ? m - w : 0.0;
    const double latency = std::max(w, m);

    const double cpu0 = processCpuSec();
    CSoundCapture capture;
    CSoundOutput output(&capture);
    const bool stereo = false; // the analysis keeps one spectrum of the channels' mean
    const double lat = WAVE_OUT_BUF_LAT_MS * 0.001;
    output.setFormat(QString(), stereo, spectrum.waveRate(), std::max(lat + 1.0, 10.0), lat);
    if (!output.start()) {
        *error = output.lastError();
        return false;
    }
    const int key = output.addChannel();
    CDurSoundSynthX scheduler;
    if (!scheduler.init(&output, key, &spectrum, WAVE_OUT_IFFT_RATE, WAVE_OUT_PHASE_CORR_MODE,
                        WAVE_OUT_PHASE_CORR_PARAM, 0, spectrum.numSamples() - 1, stereo, true, stereo, &spectrum,
                        nullptr, nullptr, nullptr, 1.0 / WAVE_OUT_IFFT_RATE)) {
        *error = scheduler.lastError();
        output.stop();
        return false;
    }
    std::mutex mutex;
    std::vector<CursorReport> reports;
    reports.reserve(size_t(spectrum.numSamples()) + 1);
    bool finished = false;
    QObject::connect(
        &scheduler, &CDurSoundSynthX::si_playPos, &scheduler,
        [&](int sample) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back({getTimeSec(), sample});
        },
        Qt::DirectConnection);
    QObject::connect(
        &scheduler, &CDurSoundSynthX::si_finished, &scheduler,
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        },
        Qt::DirectConnection);

    const double startClock = getTimeSec();
    scheduler.playAuto(0, 1.0, 0, -1, startClock, waveLead, latency);
    // At most the playing time and a few seconds.
    const double deadline = startClock + spectrum.numSamples() / spectrum.specSampleRate() + latency + 5.0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (finished)
                break;
        }
        if (getTimeSec() > deadline)
            break;
        QThread::msleep(10);
    }
    // The last blocks are still in the device buffer: let them play.
    QThread::msleep(int(1000 * latency) + 100);
    scheduler.stop();
    output.stop();
    const double cpuSec = processCpuSec() - cpu0;

    if (!capture.saveWave(waveFile.fileName(), nullptr)) {
        *error = "marisco-analyze: cannot write " + waveFile.fileName();
        return false;
    }
    QTextStream ts(&eventsFile);
    for (const CursorReport &r : reports)
        ts << QString::number(r.clockSec - startClock, 'f', 4) << " cursor "
           << QString::number(r.sample / spectrum.specSampleRate(), 'f', 4) << "\n";
    ts.flush();
    if (ts.status() != QTextStream::Ok || !eventsFile.flush()) {
        *error = "marisco-analyze: cannot write " + eventsFile.fileName();
        return false;
    }

    json["sampleRate"] = capture.sampleRate();
    json["channels"] = capture.channels();
    json["frames"] = double(capture.frames());
    json["latencySec"] = latency;
    json["cursorReports"] = int(reports.size());
    json["lastCursorSec"] = reports.empty() ? -1.0 : reports.back().sample / spectrum.specSampleRate();
    json["finished"] = finished;
    json["cpuSec"] = cpuSec;
    return true;
}
