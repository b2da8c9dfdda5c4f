// The beats of a recording through the road of a new project: a plucked pulse
// made with sox (a loud low downbeat, softer tones on the other beats) becomes a
// new project outside the timing, then the beat table is recalculated in the
// bar's time signature. Counters: beatsMiB, the peak resident memory the beat
// step added; roadPeakMiB, the process's peak up to the new project (spectrum,
// carpet, tone areas and notes of the whole recording); bpm, the tempo map's beats per
// minute (median over the beats) against playedBpm; barLinesOnDownbeats, the
// share of the bar lines found on played downbeats.
#include "PeakMemory.h"
#include "kernel/recogDoc/RecogDoc.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct Pulse
{
    int numerator;
    int denominator;
    double beatSec;
    // Bar positions that carry a middle accent (the dotted-quarter beats of 12/8).
    int midAccentEvery;
};

Pulse pulseOf(int numerator)
{
    if (numerator == 12)
        return {12, 8, 1.0 / 3.0, 3};
    return {numerator, 4, 0.6, numerator};
}

bool sox(const std::string &args)
{
    return std::system(("sox -R " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// A mono pulse of whole bars, at least `seconds` long. Empty on failure.
std::string makePulse(const std::string &dir, const Pulse &p, double seconds)
{
    static const char *const upper[] = {"G3", "E4", "C4", "A3", "E4"};
    char beatSec[32];
    std::snprintf(beatSec, sizeof beatSec, "%.10f", p.beatSec);
    std::string parts;
    for (int i = 0; i < p.numerator; ++i) {
        const std::string part = dir + "/beat" + std::to_string(i) + ".wav";
        const char *note = i == 0 ? "C3" : i % p.midAccentEvery == 0 ? "G2" : upper[(i - 1) % 5];
        const char *volume = i == 0 ? "0.9" : i % p.midAccentEvery == 0 ? "0.7" : "0.5";
        if (!sox("-n -r 44100 -b 16 -c 1 " + part + " synth " + beatSec + " pluck " + note + " vol " + volume))
            return {};
        parts += " " + part;
    }
    const int bars = int(seconds / (p.beatSec * p.numerator) + 0.999);
    const std::string bar = dir + "/bar.wav";
    const std::string wav = dir + "/pulse.wav";
    if (!sox(parts + " " + bar) || !sox(bar + " " + wav + " repeat " + std::to_string(bars - 1)))
        return {};
    return wav;
}

// Share of the bar lines found within the piece that lie on a played downbeat
// (from a frame's window, 0.1 s, before it to 0.03 s after it).
double barLinesOnDownbeats(const RecogDoc &doc, const Pulse &p, double pieceSec)
{
    const double barSec = p.beatSec * p.numerator;
    int barLines = 0, onDownbeats = 0;
    for (const BeatTabBeat &b : doc.beatTab().beats()) {
        const double sec = doc.frameToTime(b.tick);
        if (b.beatInBar != 0 || sec > pieceSec - 0.1)
            continue;
        ++barLines;
        const double offset = sec - std::round((sec + 0.035) / barSec) * barSec;
        onDownbeats += offset >= -0.1 && offset <= 0.03 ? 1 : 0;
    }
    return barLines > 0 ? double(onDownbeats) / barLines : 0.0;
}

void beatsOfRecording(benchmark::State &state)
{
    const double seconds = 60.0 * double(state.range(0));
    const Pulse p = pulseOf(int(state.range(1)));
    QTemporaryDir dir;
    const std::string wav = dir.isValid() ? makePulse(dir.path().toStdString(), p, seconds) : std::string();
    if (wav.empty()) {
        state.SkipWithError("sox could not make the recording");
        return;
    }
    RecogDoc doc;
    QString error;
    if (!doc.createFromAudioFile(QString::fromStdString(wav), error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    BeatTab &beatTab = doc.beatTab();
    const double roadPeakMiB = benchmem::peakRssMiB();

    double beatsMiB = -1.0;
    for (auto _ : state) {
        state.PauseTiming();
        benchmem::StepPeak peak;
        state.ResumeTiming();
        beatTab.setMusicTime(CMusicTime(p.numerator, p.denominator));
        beatTab.recalc(doc.toneAreas());
        beatsMiB = peak.added();
    }
    state.counters["audioSec"] = beatTab.duration();
    state.counters["beats"] = double(beatTab.beats().size());
    state.counters["bpm"] = beatTab.medianBpm();
    state.counters["playedBpm"] = 60.0 / p.beatSec;
    state.counters["barLinesOnDownbeats"] = barLinesOnDownbeats(doc, p, beatTab.duration());
    state.counters["beatsMiB"] = beatsMiB;
    state.counters["roadPeakMiB"] = roadPeakMiB;
}

} // namespace

// Args: minutes of audio, beats per bar (4: 4/4 at 100 bpm; 12: 12/8 at 180
// eighths per minute).
BENCHMARK(beatsOfRecording)->Name("BeatTrack/road")->Args({10, 4})->Args({10, 12})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
