#include "wave/ToneRecog.h"

#include "Rounding.h"
#include "ToolsErr.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneProfiles.h"

#include <cmath>
#include <limits>

namespace {

const int kTonePitchesPerTone = 10;
const int kOTPitchesPerTone = 3;
// Partial 16 lies round(12 * log2(16)) = 48 semitones above its fundamental; the
// extended range leaves room for it and two more.
const int kExtPitchRange = 48 + 2;
const int kProfileCacheSize = 2000;
const int kEcoCacheSize = 10000;
// Samples before the current one whose profiles count as already sounding.
const int kOnsetWinds = 20;
const int kOnsetRadius = 5;

} // namespace

#define CHECK_INIT(method) \
    if (!m_initialised)    \
        ERR("ToneRecog::" method " - Not init")

ToneRecog::ToneRecog() = default;

ToneRecog::~ToneRecog() = default;

bool ToneRecog::init(const CWaveSpectrum *left, const CWaveSpectrum *right, CToneCarpet *carpet,
                     int minPitch, int maxPitch, double stdPitchFrq)
{
    if (!left)
        ERR("ToneRecog::init - No wave spectrum specified");
    if (right && (right->numFrqs() != left->numFrqs() || right->numSamples() != left->numSamples()))
        ERR("ToneRecog::init - Stereo spectrum format inconsistency");
    if (!carpet)
        ERR("ToneRecog::init - No tone carpet specified");
    if (carpet->numSamples() != left->numSamples())
        ERR("ToneRecog::init - Tone carpet format inconsistency");
    if (carpet->numChan() != (right ? 2 : 1))
        ERR("ToneRecog::init - Tone carpet stereo format inconsistency");
    if (maxPitch < minPitch)
        ERR("ToneRecog::init - Invalid pitch area");
    if (!(stdPitchFrq > 0.0))
        ERR("ToneRecog::init - Invalid std-pitch-frequency");

    if (m_initialised && left == m_left && right == m_right && carpet == m_carpet
        && minPitch == m_minPitch && maxPitch == m_maxPitch && stdPitchFrq == m_stdPitchFrq
        && left->numFrqs() == m_numFrqs && left->numSamples() == m_numSamples)
        return false;

    m_left = left;
    m_right = right;
    m_numChan = right ? 2 : 1;
    m_carpet = carpet;
    m_minPitch = minPitch;
    m_maxPitch = maxPitch;
    m_numPitches = maxPitch - minPitch + 1;
    m_maxExtPitch = maxPitch + kExtPitchRange;
    m_numExtPitches = m_maxExtPitch - minPitch + 1;
    m_stdPitchFrq = stdPitchFrq;
    m_stdPitchSemitones = 12.0 * std::log2(stdPitchFrq / 440.0);
    m_stdPitchTenths = roundHalfAway(10.0 * 12.0 * std::log2(440.0 / stdPitchFrq));
    m_numFrqs = left->numFrqs();
    m_numSamples = left->numSamples();

    m_fmtTone440.initExtToneScala(minPitch, maxPitch, m_maxExtPitch, kTonePitchesPerTone, 440.0);
    m_fmtToneStd.initExtToneScala(minPitch, maxPitch, m_maxExtPitch, kTonePitchesPerTone, stdPitchFrq);
    m_numToneSteps = m_fmtTone440.numSteps;
    m_numExtToneSteps = m_fmtTone440.numExtSteps;

    for (int channel = 0; channel < 3; ++channel) {
        for (int grid = 0; grid < 2; ++grid) {
            for (int smoothed = 0; smoothed < 2; ++smoothed) {
                const int k = channel * 4 + grid * 2 + smoothed;
                m_profileCreators[k].set(left, right, channel == 2 ? -1 : channel,
                                         grid == 0 ? m_fmtTone440 : m_fmtToneStd, smoothed != 0);
                m_profileCaches[k].init(0, m_numSamples - 1, kProfileCacheSize, &m_profileCreators[k]);
            }
        }
    }
    m_ecoCreator.set(carpet, m_numToneSteps, m_stdPitchTenths);
    m_ecoCache.init(0, m_numSamples - 1, kEcoCacheSize, &m_ecoCreator);

    m_otPitchesPerTone = kOTPitchesPerTone;
    m_fmtOT.initExtToneScala(minPitch, maxPitch, m_maxExtPitch, kOTPitchesPerTone, 440.0);
    m_numOTSteps = m_fmtOT.numSteps;
    m_numExtOTSteps = m_fmtOT.numExtSteps;

    m_toneToOTStep.resize(size_t(m_numExtToneSteps));
    for (int s = 0; s < m_numExtToneSteps; ++s)
        m_toneToOTStep[size_t(s)] = m_fmtOT.stepOfCentre(m_fmtTone440, s);

    m_otMapOT = buildOTMap(m_fmtOT, m_fmtOT);
    m_toneMapOT = buildOTMap(m_fmtTone440, m_fmtOT);
    m_harmonicFilter.init(16, 5, 1.4, true);
    m_initialised = true;
    return true;
}

int ToneRecog::minPitch() const
{
    CHECK_INIT("minPitch");
    return m_minPitch;
}

int ToneRecog::maxPitch() const
{
    CHECK_INIT("maxPitch");
    return m_maxPitch;
}

int ToneRecog::numPitches() const
{
    CHECK_INIT("numPitches");
    return m_numPitches;
}

int ToneRecog::numExtPitches() const
{
    CHECK_INIT("numExtPitches");
    return m_numExtPitches;
}

int ToneRecog::maxExtPitch() const
{
    CHECK_INIT("maxExtPitch");
    return m_maxExtPitch;
}

int ToneRecog::numSamples() const
{
    CHECK_INIT("numSamples");
    return m_numSamples;
}

int ToneRecog::numChan() const
{
    CHECK_INIT("numChan");
    return m_numChan;
}

double ToneRecog::stdPitchFrq() const
{
    CHECK_INIT("stdPitchFrq");
    return m_stdPitchFrq;
}

double ToneRecog::stdPitchSemitones() const
{
    CHECK_INIT("stdPitchSemitones");
    return m_stdPitchSemitones;
}

int ToneRecog::stdPitchTenths() const
{
    CHECK_INIT("stdPitchTenths");
    return m_stdPitchTenths;
}

int ToneRecog::tickL(double seconds) const
{
    CHECK_INIT("tickL");
    const double t = std::floor(seconds / m_left->specSampleTime() + 0.5);
    // Times far outside the recording stay far outside instead of wrapping.
    if (!(t > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (t > double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(t);
}

double ToneRecog::timeOfTick(int index) const
{
    CHECK_INIT("tickL");
    return index * m_left->specSampleTime();
}

const COTProfileFormat &ToneRecog::fmtTone440() const
{
    CHECK_INIT("fmtTone440");
    return m_fmtTone440;
}

const COTProfileFormat &ToneRecog::fmtToneStd() const
{
    CHECK_INIT("fmtToneStd");
    return m_fmtToneStd;
}

const COTProfileFormat &ToneRecog::fmtOT() const
{
    CHECK_INIT("fmtOT");
    return m_fmtOT;
}

int ToneRecog::numToneSteps() const
{
    CHECK_INIT("numToneSteps");
    return m_numToneSteps;
}

int ToneRecog::numExtToneSteps() const
{
    CHECK_INIT("numExtToneSteps");
    return m_numExtToneSteps;
}

int ToneRecog::numOTSteps() const
{
    CHECK_INIT("numOTSteps");
    return m_numOTSteps;
}

int ToneRecog::numExtOTSteps() const
{
    CHECK_INIT("numExtOTSteps");
    return m_numExtOTSteps;
}

const std::vector<int> &ToneRecog::toneToOTStep() const
{
    CHECK_INIT("toneToOTStep");
    return m_toneToOTStep;
}

const OTMap &ToneRecog::otMapOT() const
{
    CHECK_INIT("otMapOT");
    return m_otMapOT;
}

const OTMap &ToneRecog::toneMapOT() const
{
    CHECK_INIT("toneMapOT");
    return m_toneMapOT;
}

const CEffFilter &ToneRecog::harmonicFilter() const
{
    CHECK_INIT("harmonicFilter");
    return m_harmonicFilter;
}

CToneCarpet *ToneRecog::carpet() const
{
    CHECK_INIT("carpet");
    return m_carpet;
}

const CWaveSpectrum *ToneRecog::spectrum(int channel) const
{
    CHECK_INIT("spectrum");
    return channel == 1 ? m_right : m_left;
}

int ToneRecog::profileCacheIndex(int channel, bool docGrid, bool smoothed, const char *method) const
{
    if (channel < 0)
        channel = m_numChan == 2 ? 2 : 0;
    // A mono recording has no right channel to read; the cache numbering has no
    // channel above the mix.
    if (channel > 2 || (channel == 1 && m_numChan == 1))
        ERR(QStringLiteral("ToneRecog::%1 - Invalid channel").arg(QLatin1String(method)));
    return channel * 4 + (docGrid ? 2 : 0) + (smoothed ? 1 : 0);
}

CToneProfileCacheSample *ToneRecog::getToneProfileCacheSample(int sample, int channel, bool docGrid,
                                                              bool smoothed)
{
    CHECK_INIT("getToneProfileCacheSample");
    const int k = profileCacheIndex(channel, docGrid, smoothed, "getToneProfileCacheSample");
    return m_profileCaches[k].getObject(sample, true);
}

void ToneRecog::unlockToneProfileCacheSample(CToneProfileCacheSample *obj, int channel, bool docGrid,
                                             bool smoothed)
{
    CHECK_INIT("unlockToneProfileCacheSample");
    const int k = profileCacheIndex(channel, docGrid, smoothed, "unlockToneProfileCacheSample");
    m_profileCaches[k].unlockObject(obj);
}

CCarpetCacheSample *ToneRecog::getCarpetEcoCacheSample(int sample)
{
    CHECK_INIT("getCarpetEcoCacheSample");
    return m_ecoCache.getObject(sample, true);
}

void ToneRecog::unlockCarpetEcoCacheSample(CCarpetCacheSample *obj)
{
    CHECK_INIT("unlockCarpetEcoCacheSample");
    m_ecoCache.unlockObject(obj);
}

void ToneRecog::getOnsetProfile(int sample, int channel, std::vector<double> &out)
{
    CHECK_INIT("getOnsetProfile");
    if (sample < 0 || sample >= m_numSamples)
        ERR("ToneRecog::getOnsetProfile - Invalid sample index");
    if (channel < 0 || channel >= m_numChan)
        ERR("ToneRecog::getOnsetProfile - Invalid channel");

    CEnvCache<CToneProfileCacheSample> &cache = m_profileCaches[channel * 4];
    CToneProfileCacheSample *cur = cache.getObject(sample, true);
    out = cur->profile;
    cache.unlockObject(cur);

    CToneProfileCacheSample *winds[kOnsetWinds];
    std::vector<const std::vector<double> *> windProfiles;
    windProfiles.reserve(kOnsetWinds);
    int numWinds = 0;
    for (int s = sample - 1; s >= 0 && s >= sample - kOnsetWinds; --s) {
        winds[numWinds] = cache.getObject(s, true);
        windProfiles.push_back(&winds[numWinds]->profile);
        ++numWinds;
    }
    filterOnsetToneProfile(windProfiles, out, kOnsetRadius);
    for (int i = 0; i < numWinds; ++i)
        cache.unlockObject(winds[i]);
}
