/*
 * Prepares and drives the recognition of a document's voices. NeuroRecog holds the binding to a
 * tone recogniser and copies what is needed of it into a NeuroRecogEnv; runNeuroRecog then works
 * from that alone, cluster by cluster, and gathers the tones in one list per voice.
 */
#include "wave/NeuroRecog.h"

#include "CBackgrWorkProt.h"
#include "ToolsErr.h"
#include "wave/NeuroRecogCluster.h"
#include "wave/NeuroRecogVoiceGroups.h"
#include "wave/RecogParams.h"
#include "wave/ToneAreaResult.h"
#include "wave/ToneRecog.h"

#include <algorithm>

int neuroRecogLevel(const RecogParams &params)
{
    return std::clamp(int(params.sharpness), 0, RECOG_SHARPNESS_LEVELS - 1);
}

bool runNeuroRecog(const NeuroRecogEnv &env, const ToneAreaResult &areas, const RecogParams &params,
                   const QVector<VoiceRecogSettings> &voices, int firstBeatTick, const CTempoMap &tempoMap,
                   int keyFifths, QVector<QVector<NeuroRecogTone>> &results, CBackgrWorkProt *prot,
                   QVector<NeuroRecogPitchPaths> *pitchPaths)
{
    if (voices.isEmpty())
        ERR("NeuroRecog::doRecog - Invalid voice count");
    results.resize(voices.size());
    // Resizing keeps the lists that were already there, so old tones have to be removed
    // separately.
    for (auto &r : results)
        r.clear();
    if (pitchPaths)
        pitchPaths->clear();
    // Without areas there is nothing to divide: each voice keeps its empty list, and the run
    // counts as completed, not as cancelled.
    if (areas.areaCount(neuroRecogLevel(params)) == 0) {
        if (prot)
            prot->setProgress(1.0);
        return true;
    }

    NeuroRecogVoiceGroups grouping;
    grouping.init(voices);
    // Lives across all groups and is handed on with the total voice count, so the clusters share
    // one count instead of starting anew.
    int counter = 0;
    for (int g = 0; g < grouping.numGroups; ++g) {
        for (const QVector<int> &C : grouping.clusters(g)) {
            NeuroRecogCluster cl(env, areas, params, voices, firstBeatTick, tempoMap, keyFifths, grouping, g, C);
            if (!recogVoiceCluster(cl, results, counter, voices.size(), prot, pitchPaths))
                return false;
        }
    }
    // Voices with an empty pitch range belong to no cluster and never counted:
    // a finished recognition still ends at 1.
    return protSetProgress(prot, 1.0);
}

void NeuroRecog::init(ToneRecog *toneRecog)
{
    if (!toneRecog)
        ERR("NeuroRecog::init - No tone recog specified");
    // Only the pointer is kept, and doRecog reads through it on each call, so the recogniser must
    // outlive its use here.
    m_toneRecog = toneRecog;
}

bool NeuroRecog::doRecog(const ToneAreaResult &areas, const RecogParams &params,
                         const QVector<VoiceRecogSettings> &voices, int firstBeatTick, const CTempoMap &tempoMap,
                         int keyFifths, QVector<QVector<NeuroRecogTone>> &results, CBackgrWorkProt *prot,
                         QVector<NeuroRecogPitchPaths> *pitchPaths) const
{
    if (!m_toneRecog)
        ERR("NeuroRecog::doRecog - Not init");
    NeuroRecogEnv env;
    env.minPitch0 = m_toneRecog->minPitch();
    env.stdPitchFrq = m_toneRecog->stdPitchFrq();
    // The time of tick 1 serves as the sample spacing, from which the environment computes other
    // times by multiplication.
    env.specSampleTime = m_toneRecog->timeOfTick(1);
    return runNeuroRecog(env, areas, params, voices, firstBeatTick, tempoMap, keyFifths, results, prot, pitchPaths);
}
