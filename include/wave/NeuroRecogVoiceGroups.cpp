/*
 * Sorts voices into instrument groups, trims their pitch limits against one another and cuts each
 * group into clusters of overlapping voices. init must run before clusters(), which reads the
 * ordered groupVoices and the trimmed limits. Voices are named by document index throughout, so
 * the limit arrays have an entry even for voices left out of the groups.
 */
#include "wave/NeuroRecogVoiceGroups.h"

#include "wave/RecogInstr.h"
#include "wave/VoiceRecogSettings.h"

#include <algorithm>
#include <utility>

namespace {

// The MIDI range; also keeps every band far below the 16-bit row limit of the
// voice tracking.
constexpr int PITCH_LIMIT_LO = 0;
constexpr int PITCH_LIMIT_HI = 127;

int voiceGroup(const VoiceRecogSettings &s)
{
    return (s.instrGroup >= 0 && s.instrGroup < INSTR_GROUP_COUNT) ? int(s.instrGroup) : INSTR_GROUP_DEFAULT;
}

} // namespace

void NeuroRecogVoiceGroups::init(const QVector<VoiceRecogSettings> &voices)
{
    const int nV = voices.size();
    voiceMinLimit.resize(nV);
    voiceMaxLimit.resize(nV);
    for (int v = 0; v < nV; ++v) {
        voiceMinLimit[v] = std::clamp(int(voices[v].minPitch), PITCH_LIMIT_LO, PITCH_LIMIT_HI);
        voiceMaxLimit[v] = std::clamp(int(voices[v].maxPitch), PITCH_LIMIT_LO, PITCH_LIMIT_HI);
    }

    std::vector<std::vector<qint32>> lists(INSTR_GROUP_COUNT);
    for (int v = 0; v < nV; ++v)
        if (voiceMinLimit[v] <= voiceMaxLimit[v])
            lists[size_t(voiceGroup(voices[v]))].push_back(v);

    groupInstr.clear();
    groupAreaGroups.clear();
    groupVoices.clear();
    for (int instr = 0; instr < INSTR_GROUP_COUNT; ++instr) {
        if (lists[size_t(instr)].empty())
            continue;
        groupInstr.append(instr);
        groupAreaGroups.push_back(instr >= INSTR_AREA_GROUP_COUNT ? std::vector<qint32>{0, 1}
                                                                  : std::vector<qint32>{instr});
        groupVoices.push_back(std::move(lists[size_t(instr)]));
    }
    numGroups = groupInstr.size();

    // The middles are read from the live limits, so the sort has to finish before the trimming
    // below changes them.
    auto mid = [&](int v) { return (double(voiceMinLimit[v]) + double(voiceMaxLimit[v])) * 0.5; };
    for (auto &w : groupVoices) {
        // Exchange sort: descending middle pitch, equal middles by ascending index.
        const size_t n = w.size();
        for (size_t u = 0; u + 1 < n; ++u)
            for (size_t k = u + 1; k < n; ++k)
                if (mid(w[k]) > mid(w[u]) || (mid(w[k]) == mid(w[u]) && w[k] < w[u]))
                    std::swap(w[k], w[u]);
        // Ranges 40..100 and 50..70, with middles 70 and 60, become 50..100 and 50..70. Trimming
        // never empties a range, because with descending middles each voice's original middle
        // stays inside its limits.
        for (size_t i = 1; i < n; ++i)
            voiceMaxLimit[w[i]] = std::min(voiceMaxLimit[w[i - 1]], voiceMaxLimit[w[i]]);
        for (size_t l = n - 1; l >= 1 && n > 0; --l)
            voiceMinLimit[w[l - 1]] = std::max(voiceMinLimit[w[l - 1]], voiceMinLimit[w[l]]);
    }
}

std::vector<QVector<int>> NeuroRecogVoiceGroups::clusters(int g) const
{
    std::vector<QVector<int>> out;
    const std::vector<qint32> &w = groupVoices[size_t(g)];
    for (size_t i = 0; i < w.size(); ++i) {
        // Ranges 60..80 and 40..60 share pitch 60 and stay together; 40..59 would open a new
        // cluster.
        if (i == 0 || voiceMaxLimit[w[i]] < voiceMinLimit[w[i - 1]])
            out.emplace_back();
        out.back().prepend(w[i]);
    }
    return out;
}
