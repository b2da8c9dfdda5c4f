#include "kernel/recogDoc/RecogToneTable.h"

#include "wave/BeatTab.h"
#include "wave/RhythmQuant.h"

#include <algorithm>
#include <numeric>

bool RecogTone::operator==(const RecogTone &o) const
{
    return pitch == o.pitch && velocity == o.velocity && flag == o.flag && startFrame == o.startFrame &&
           endFrame == o.endFrame && start == o.start && end == o.end;
}

RecogToneTable::RecogToneTable()
{
    reset(1);
}

void RecogToneTable::reset(int voiceCount)
{
    m_tones.assign(size_t(std::max(voiceCount, 0)), {});
    key = CMusicKey();
    quant = CQuantSettings();
    quant.triplet = 0;
    quant.minChordTimeMs = 0;
    reindex(-1, true, true);
    m_offRaster.assign(m_tones.size(), false);
}

void RecogToneTable::reindex(int voice, bool byFrame, bool byTime)
{
    if (voice < 0) {
        m_byFrame.resize(m_tones.size());
        m_byTime.resize(m_tones.size());
    }
    const int first = voice < 0 ? 0 : voice;
    const int last = voice < 0 ? voiceCount() - 1 : voice;
    for (int v = first; v <= last; ++v) {
        const std::vector<RecogTone> &list = m_tones[size_t(v)];
        // Stable, so that tones with equal keys keep their list order from run to run.
        if (byFrame) {
            std::vector<int> &order = m_byFrame[size_t(v)];
            order.resize(list.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(),
                             [&list](int a, int b) { return list[size_t(a)].startFrame < list[size_t(b)].startFrame; });
        }
        if (byTime) {
            std::vector<int> &order = m_byTime[size_t(v)];
            order.resize(list.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(),
                             [&list](int a, int b) { return list[size_t(a)].start < list[size_t(b)].start; });
        }
    }
}

CQuantSettings RecogToneTable::effectiveQuant(const CQuantSettings &voiceQuant) const
{
    return voiceQuant.isUndefined() ? quant : voiceQuant;
}

void RecogToneTable::setRhythmTimes(int voice, const BeatTab &beatTab, const QVector<CQuantSettings> &voiceQuant)
{
    const int first = voice < 0 ? 0 : voice;
    const int last = voice < 0 ? voiceCount() - 1 : voice;
    for (int v = first; v <= last; ++v) {
        const CQuantSettings settings = v < voiceQuant.size() ? effectiveQuant(voiceQuant[v]) : quant;
        setRhythmTimesOfVoice(v, beatTab, settings);
    }
}

void RecogToneTable::setRhythmTimesOfVoice(int v, const BeatTab &beatTab, const CQuantSettings &settings)
{
    std::vector<RecogTone> &list = m_tones[size_t(v)];
    const std::vector<int> &order = m_byFrame[size_t(v)];
    const size_t n = order.size();
    const double tick = beatTab.tickLength();
    const qint64 offset = beatTab.firstBeatTick();
    std::vector<double> starts(n);
    std::vector<double> ends(n);
    for (size_t i = 0; i < n; ++i) {
        const RecogTone &t = list[size_t(order[i])];
        starts[i] = double(std::max<qint64>(t.startFrame - offset, 0)) * tick;
        // A tone that ends before the first beat still lasts one tick.
        ends[i] = double(std::max<qint64>(t.endFrame - offset, 1)) * tick;
    }
    std::vector<double> startsRT;
    std::vector<double> endsRT;
    convertToneTimesToRhythmT(starts, ends, beatTab.tempoMap(), startsRT, endsRT);
    std::vector<CFraction> qStarts;
    std::vector<CFraction> qEnds;
    quantizeToneRhythmTimes(starts, ends, startsRT, endsRT, beatTab.musicTime(), beatTab.upbeat(), settings, qStarts,
                            qEnds);
    for (size_t i = 0; i < n; ++i) {
        RecogTone &t = list[size_t(order[i])];
        t.start = qStarts[i];
        t.end = qEnds[i];
    }
}

void RecogToneTable::calcAlignedTimes(int voice, const BeatTab &beatTab)
{
    if (voice < 0)
        m_offRaster.resize(m_tones.size(), false);
    const int first = voice < 0 ? 0 : voice;
    const int last = voice < 0 ? voiceCount() - 1 : voice;
    for (int v = first; v <= last; ++v)
        calcAlignedTimesOfVoice(v, beatTab);
}

void RecogToneTable::calcAlignedTimesOfVoice(int v, const BeatTab &beatTab)
{
    CQuantSettings fine;
    fine.raster = 32;
    fine.rest0 = 32;
    fine.triplet = 1;
    fine.minChordTimeMs = 0;

    std::vector<RecogTone> &list = m_tones[size_t(v)];
    const std::vector<int> &order = m_byTime[size_t(v)];
    const size_t n = order.size();
    // The rhythm times serve as the real times too: with no chord time, tones of
    // one start stay a chord only when their rhythm starts are equal.
    std::vector<double> starts(n);
    std::vector<double> ends(n);
    for (size_t i = 0; i < n; ++i) {
        starts[i] = list[size_t(order[i])].start.toDouble();
        ends[i] = list[size_t(order[i])].end.toDouble();
    }
    std::vector<CFraction> qStarts;
    std::vector<CFraction> qEnds;
    quantizeToneRhythmTimes(starts, ends, starts, ends, beatTab.musicTime(), beatTab.upbeat(), fine, qStarts, qEnds);
    for (size_t i = 0; i < n; ++i) {
        RecogTone &t = list[size_t(order[i])];
        t.quantStart = qStarts[i];
        t.quantEnd = qEnds[i];
    }
    bool off = false;
    for (const RecogTone &t : list) {
        if (t.start != t.quantStart || t.end != t.quantEnd) {
            off = true;
            break;
        }
    }
    m_offRaster[size_t(v)] = off;
}

bool RecogToneTable::hasOffRasterTones() const
{
    return std::find(m_offRaster.begin(), m_offRaster.end(), true) != m_offRaster.end();
}
