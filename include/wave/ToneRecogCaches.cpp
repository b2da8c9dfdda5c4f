/*
 * Fills cache entries for two sliding-window caches: tone profiles computed from spectrum samples,
 * and carpet entries spread into dense arrays with one code per tone step. For both kinds, set
 * stores the sources and parameters, createObject allocates an entry and hands it to fill, and
 * fill can also be called directly on an existing object. The sources are kept as plain pointers,
 * so they must outlive their use here.
 */
#include "wave/ToneRecogCaches.h"

#include "ToolsErr.h"
#include "ToolsNum.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneProfiles.h"

void CToneProfileCacheCreator::set(const CWaveSpectrum *left, const CWaveSpectrum *right,
                                   int channel, const COTProfileFormat &format, bool smoothed)
{
    m_left = left;
    m_right = right;
    m_channel = channel;
    m_format = format;
    m_smoothed = smoothed;
}

CToneProfileCacheSample *CToneProfileCacheCreator::createObject(int index)
{
    auto *obj = new CToneProfileCacheSample;
    fill(index, *obj);
    return obj;
}

void CToneProfileCacheCreator::fill(int index, CToneProfileCacheSample &obj) const
{
    int channel = m_channel;
    // Without a right spectrum, channel -1 falls back to the left one, so the mix branch below can
    // dereference m_right.
    if (channel < 0 && !m_right)
        channel = 0;
    // A right-channel creator without a right spectrum is as unusable as one
    // without any spectrum.
    if (!m_left || (channel == 1 && !m_right))
        ERR("CToneProfileCacheCreator::createObject - Not init");

    if (channel < 0) {
        CSpecSample mono;
        m_left->getMonoSample(m_left->sample(index), m_right->sample(index), mono);
        getToneProfileFromSpectrum(m_left, mono, m_format, obj);
    } else {
        const CWaveSpectrum *spec = channel == 1 ? m_right : m_left;
        // m_left is passed even with a sample of the right channel, so both channels are evaluated
        // against the same spectrum object.
        getToneProfileFromSpectrum(m_left, spec->sample(index), m_format, obj);
    }
    // Smoothing changes the profile in place, so it has to come before max and norm, which
    // describe the final values.
    if (m_smoothed)
        smoothToneProfile(obj.profile, 2, 1, 2.0);
    obj.max = vectorMax(obj.profile);
    obj.norm = vectorNorm(obj.profile);
}

void CCarpetCacheSampleCreator::set(const CToneCarpet *carpet, int numToneSteps, int stdPitchTenths)
{
    m_carpet = carpet;
    m_numToneSteps = numToneSteps;
    m_stdPitchTenths = stdPitchTenths;
}

CCarpetCacheSample *CCarpetCacheSampleCreator::createObject(int index)
{
    auto *obj = new CCarpetCacheSample;
    fill(index, *obj);
    return obj;
}

void CCarpetCacheSampleCreator::fill(int index, CCarpetCacheSample &obj) const
{
    if (!m_carpet)
        ERR("CCarpetCacheSampleCreator::createObject - Not init");
    const size_t n = size_t(m_numToneSteps);
    // assign overwrites every step, so a reused object keeps no codes from its previous sample.
    obj.ampl.assign(n, 127);
    obj.onset.assign(n, 127);
    const bool stereo = m_carpet->numChan() == 2;
    for (int c = 0; c < 2; ++c) {
        obj.channelAmpl[c].assign(stereo ? n : 0, 127);
        obj.channelOnset[c].assign(stereo ? n : 0, 127);
    }
    for (const CToneCarpetEntry &e : m_carpet->samples()[size_t(index)].entries) {
        // Shifts the entry's step to the document's grid: with an offset of -3, step 10 lands on
        // 7, while step 2 gives -1 and is dropped.
        const int t = e.toneStep + m_stdPitchTenths;
        if (t < 0 || t >= m_numToneSteps)
            continue;
        obj.ampl[t] = e.mixAmplCode();
        obj.onset[t] = e.mixOnsetCode();
        if (stereo) {
            for (int c = 0; c < 2; ++c) {
                obj.channelAmpl[c][t] = e.amplCode[c];
                obj.channelOnset[c][t] = e.onsetCode[c];
            }
        }
    }
}
