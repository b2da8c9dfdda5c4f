/*
 * Turns the spectra of a recording into the tone carpet and reads the carpet back for background
 * amplitudes, the standard pitch and the key. init sets up the grids, the twelve profile caches
 * and the overtone maps, and must run before the guarded methods. For a carpet sample, its tone
 * profile is split over overtones in repeated rounds on a coarse grid, then once on the fine grid,
 * first for the plain profile and then for its onset part. calcCarpet does this block by block
 * with precomputed profiles, calcCarpetSample through the caches. The background, standard pitch
 * and key readers need a filled carpet to give useful results.
 */
#include "wave/ToneRecog.h"

#include "CBackgrWorkProt.h"
#include "ParallelFor.h"
#include "Rounding.h"
#include "ToolsErr.h"
#include "ToolsNum.h"
#include "ValueCodeTables.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/KeyRecog.h"
#include "wave/PitchHelpers.h"
#include "wave/ThreadScratchPool.h"
#include "wave/ToneProfiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Steps per semitone: the tone grid resolves tenths, the coarser overtone grid thirds, which makes
// the repeated rounds cheaper.
const int kTonePitchesPerTone = 10;
const int kOTPitchesPerTone = 3;
// Partial 16 lies round(12 * log2(16)) = 48 semitones above its fundamental; the
// extended range leaves room for it and two more.
const int kExtPitchRange = 48 + 2;
const int kProfileCacheSize = 2000;
const int kEcoCacheSize = 10000;
// Samples before the current one whose profiles count as already sounding.
const int kOnsetWinds = 20;
// In tone grid steps, so 5 is half a semitone: a sounding tone that drifts by that much is still
// not taken for an onset.
const int kOnsetRadius = 5;
// Carpet samples per block: the tone profiles a block reads are computed on all
// threads first, then its samples.
const int kCarpetBlock = 512;
// Carpet samples per chunk of the standard pitch's parallel pass.
const int kStdPitchChunk = 256;
// Redistribution rounds on the overtone grid before the last one on the tone grid.
const int kMonoOTIterations = 9;
// One less than in mono, because each channel then gets one coarse round of its own; both ways
// reach nine.
const int kStereoMixOTIterations = 8;
const double kBoostFactor = 5.0;

// The work vectors of one carpet sample, reused by each thread.
struct CarpetScratch
{
    std::vector<double> tone;        // the mix (or mono) profile, tone grid
    std::vector<double> toneOT;      // the same on the overtone grid
    std::vector<double> toneCh[2];   // left and right, tone grid
    std::vector<double> toneChOT[2]; // left and right, overtone grid
    COTProfile plain[2];
    COTProfile onset[2];
    COTProfile ot;
    COTProfile otRight;
    COTProfile plaus;
};

// A function-local static is created once even when several threads get here first, so carpet
// samples can start in parallel without any setup.
ThreadScratchPool<CarpetScratch> &carpetScratchPool()
{
    static ThreadScratchPool<CarpetScratch> pool(60);
    return pool;
}

} // namespace

// The method name is joined to the message at compile time, so it has to be a string literal.
#define CHECK_INIT(method) \
    if (!m_initialised)    \
        ERR("ToneRecog::" method " - Not init")

ToneRecog::ToneRecog() = default;

ToneRecog::~ToneRecog() = default;

// Returns true when everything was rebuilt and false when the same setup was already in place, in
// which case the caches keep their contents. The spectra and the carpet are used through the given
// pointers afterwards, so they must outlive this use.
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
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(stdPitchFrq > 0.0))
        ERR("ToneRecog::init - Invalid std-pitch-frequency");

    // Addresses, pitch range, standard pitch and dimensions are compared, not the contents of the
    // spectra. The dimensions are compared with stored copies, so an object resized at the same
    // address leads to a rebuild.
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
    // For the range 21..108 the extended range ends at 158 and has 138 pitches; overtones of the
    // highest tones fall into that extra part.
    m_maxExtPitch = maxPitch + kExtPitchRange;
    m_numExtPitches = m_maxExtPitch - minPitch + 1;
    m_stdPitchFrq = stdPitchFrq;
    // The two values have opposite signs. For 442 Hz this one is about +0.079 semitones, while the
    // tenths below are round(-0.785) = -1: the number of steps to add to a 440 Hz grid step to get
    // its step on the document's grid.
    m_stdPitchSemitones = 12.0 * std::log2(stdPitchFrq / 440.0);
    m_stdPitchTenths = roundHalfAway(10.0 * 12.0 * std::log2(440.0 / stdPitchFrq));
    m_numFrqs = left->numFrqs();
    m_numSamples = left->numSamples();

    m_fmtTone440.initExtToneScala(minPitch, maxPitch, m_maxExtPitch, kTonePitchesPerTone, 440.0);
    m_fmtToneStd.initExtToneScala(minPitch, maxPitch, m_maxExtPitch, kTonePitchesPerTone, stdPitchFrq);
    // The two tone formats differ only in their standard pitch, so the step counts of the 440 Hz
    // one are used for both.
    m_numToneSteps = m_fmtTone440.numSteps;
    m_numExtToneSteps = m_fmtTone440.numExtSteps;

    for (int channel = 0; channel < 3; ++channel) {
        for (int grid = 0; grid < 2; ++grid) {
            for (int smoothed = 0; smoothed < 2; ++smoothed) {
                // Must match profileCacheIndex: four caches per channel, with the mix as channel
                // 2. The smoothed mix on the document's grid is 2 * 4 + 2 + 1 = 11. The creators
                // know the mix as channel -1.
                const int k = channel * 4 + grid * 2 + smoothed;
                m_profileCreators[k].set(left, right, channel == 2 ? -1 : channel,
                                         grid == 0 ? m_fmtTone440 : m_fmtToneStd, smoothed != 0);
                m_profileCaches[k].init(0, m_numSamples - 1, kProfileCacheSize, &m_profileCreators[k]);
            }
        }
    }
    // Needs the step count and the tenths set above, so it cannot move further up.
    m_ecoCreator.set(carpet, m_numToneSteps, m_stdPitchTenths);
    m_ecoCache.init(0, m_numSamples - 1, kEcoCacheSize, &m_ecoCreator);

    m_otPitchesPerTone = kOTPitchesPerTone;
    m_fmtOT.initExtToneScala(minPitch, maxPitch, m_maxExtPitch, kOTPitchesPerTone, 440.0);
    m_numOTSteps = m_fmtOT.numSteps;
    m_numExtOTSteps = m_fmtOT.numExtSteps;

    // Looked up once here because resampling runs several times for each carpet sample. An entry
    // may lie outside the overtone grid; resampleToOTGrid checks for that.
    m_toneToOTStep.resize(size_t(m_numExtToneSteps));
    for (int s = 0; s < m_numExtToneSteps; ++s)
        m_toneToOTStep[size_t(s)] = m_fmtOT.stepOfCentre(m_fmtTone440, s);

    // The first map serves the repeated rounds within the coarse grid, the second the final round
    // that carries the coarse result over to the tone grid.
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

// Nearest spectrum sample to a time, halves rounded up; with a sample time of 0.01 s, 0.026 s
// gives floor(2.6 + 0.5) = 3. The result is not limited to the recording, so callers must check it
// before using it as an index.
int ToneRecog::tickL(double seconds) const
{
    CHECK_INIT("tickL");
    // Kept as a double until the limits are checked, since converting an out-of-range value to int
    // is undefined. NaN fails the first comparison and ends as the smallest int.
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

// Channel 1 gives the right spectrum, which is null for a mono recording; other values, including
// the mix, give the left one.
const CWaveSpectrum *ToneRecog::spectrum(int channel) const
{
    CHECK_INIT("spectrum");
    return channel == 1 ? m_right : m_left;
}

// Maps a request to its cache and creator. A negative channel asks for the mix, which for mono is
// simply channel 0, so both share one cache. The method name serves only the error text.
int ToneRecog::profileCacheIndex(int channel, bool docGrid, bool smoothed, const char *method) const
{
    if (channel < 0)
        channel = m_numChan == 2 ? 2 : 0;
    // A mono recording has no right channel to read; the cache numbering has no
    // channel above the mix.
    if (channel > 2 || (channel == 1 && m_numChan == 1))
        ERR(QStringLiteral("ToneRecog::%1 - Invalid channel").arg(QLatin1String(method)));
    // Example: the unsmoothed stereo mix on the document's grid is 2 * 4 + 2 + 0 = 10.
    return channel * 4 + (docGrid ? 2 : 0) + (smoothed ? 1 : 0);
}

// Hand the object back through unlockToneProfileCacheSample with the same channel, grid and
// smoothing, because these arguments pick the cache it belongs to.
CToneProfileCacheSample *ToneRecog::getToneProfileCacheSample(int sample, int channel, bool docGrid,
                                                              bool smoothed)
{
    CHECK_INIT("getToneProfileCacheSample");
    const int k = profileCacheIndex(channel, docGrid, smoothed, "getToneProfileCacheSample");
    return m_profileCaches[k].getObject(sample, true);
}

// Fills the caller's object directly from the creator, past the cache, so there is nothing to
// unlock afterwards. The index is checked here because no cache stands in between.
void ToneRecog::computeToneProfile(int sample, int channel, bool docGrid, bool smoothed,
                                   CToneProfileCacheSample &out) const
{
    CHECK_INIT("computeToneProfile");
    if (sample < 0 || sample >= m_numSamples)
        ERR("ToneRecog::computeToneProfile - Invalid sample index");
    const int k = profileCacheIndex(channel, docGrid, smoothed, "computeToneProfile");
    m_profileCreators[k].fill(sample, out);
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

// The profile of one sample less what its up to 20 predecessors already held. It works on the
// unsmoothed 440 Hz profiles, which is why the cache number is channel * 4. The mix is not
// accepted; a stereo carpet sample averages the onsets of its two channels instead.
void ToneRecog::getOnsetProfile(int sample, int channel, std::vector<double> &out)
{
    CHECK_INIT("getOnsetProfile");
    if (sample < 0 || sample >= m_numSamples)
        ERR("ToneRecog::getOnsetProfile - Invalid sample index");
    if (channel < 0 || channel >= m_numChan)
        ERR("ToneRecog::getOnsetProfile - Invalid channel");

    // The sample, then its winds from the nearest back, taken and released in
    // one hold of the cache's lock each.
    CEnvCache<CToneProfileCacheSample> &cache = m_profileCaches[channel * 4];
    // Sample 5 takes itself and 4, 3, 2, 1, 0, so 6 objects; from sample 20 on it is 21. Sample 0
    // has no winds and comes back unchanged.
    const int count = std::min(sample, kOnsetWinds) + 1;
    CToneProfileCacheSample *objs[kOnsetWinds + 1];
    cache.getObjects(sample, -1, count, objs);
    const std::vector<double> *profiles[kOnsetWinds + 1];
    for (int i = 0; i < count; ++i)
        profiles[i] = &objs[i]->profile;
    onsetOfProfiles(profiles, count, out);
    // The profile pointers lead into the cached objects, so these are released only after the
    // filter has read them.
    cache.unlockObjects(objs, count);
}

// Expects the sample itself at index 0 and its winds after it, so count must be at least 1.
void ToneRecog::onsetOfProfiles(const std::vector<double> *const *profiles, int count, std::vector<double> &out)
{
    // A copy, because the filter works in place and the cached profile must stay as it is for
    // other readers.
    out = *profiles[0];
    thread_local std::vector<const std::vector<double> *> windProfiles;
    windProfiles.assign(profiles + 1, profiles + count);
    filterOnsetToneProfile(windProfiles, out, kOnsetRadius);
}

// Amplitudes are added, not averaged, so the total is kept apart from steps whose centre falls
// outside the overtone grid.
void ToneRecog::resampleToOTGrid(const std::vector<double> &profile, std::vector<double> &out) const
{
    CHECK_INIT("resampleToOTGrid");
    if (int(profile.size()) != m_numExtToneSteps)
        ERR("ToneRecog::resampleToOTGrid - Invalid tone profile size");
    out.assign(size_t(m_numExtOTSteps), 0.0);
    for (int s = 0; s < m_numExtToneSteps; ++s) {
        const int t = m_toneToOTStep[size_t(s)];
        if (t >= 0 && t < m_numExtOTSteps)
            out[size_t(t)] += profile[size_t(s)];
    }
}

// The tone profiles (440 Hz grid, unsmoothed) of the samples [first, first +
// count) per channel, each with its spread as an onset wind: what the carpet
// samples of a block and their onset winds read, computed before them. Each
// kind in one array, so that the memory goes back whole when the carpet is done.
struct ToneRecog::CarpetBlock
{
    int first = 0;
    int count = 0;
    int steps = 0;
    // Sample s starts at (s - first) * steps, so rows are addressed by the recording's sample
    // index. Changing first changes which row an index means without moving any data.
    std::vector<double> profiles[2];
    std::vector<double> spread[2];

    // The factors are widened to size_t before the multiplication, so a large block cannot
    // overflow int.
    double *profile(int channel, int sample) { return profiles[channel].data() + size_t(sample - first) * size_t(steps); }
    const double *profile(int channel, int sample) const
    {
        return profiles[channel].data() + size_t(sample - first) * size_t(steps);
    }
    double *spreadWind(int channel, int sample) { return spread[channel].data() + size_t(sample - first) * size_t(steps); }
    const double *spreadWind(int channel, int sample) const
    {
        return spread[channel].data() + size_t(sample - first) * size_t(steps);
    }
};

void ToneRecog::calcCarpetSample(int sample)
{
    CHECK_INIT("calcCarpetSample");
    if (sample < 0 || sample >= m_numSamples)
        ERR("ToneRecog::calcCarpetSample - Invalid sample index");
    calcCarpetSampleFrom(sample, nullptr);
}

// Computes one carpet sample, with a block from its rows and without one through the caches. The
// block must then hold the sample and its up to 20 winds. Work vectors come from a leased scratch
// object, so samples can run side by side.
void ToneRecog::calcCarpetSampleFrom(int sample, const CarpetBlock *block)
{

    bool isNew = false;
    ThreadScratchPool<CarpetScratch>::Lease lease = carpetScratchPool().acquire(isNew);
    CarpetScratch &w = *lease;
    w.plaus.resize(size_t(m_numOTSteps));

    const MapOTBoost boost{kBoostFactor, m_fmtTone440.stepOfPitch(48.0),
                           m_fmtTone440.stepOfPitch(60.0)};
    // Derives from the current split how plausible each tone is. Both mappings read w.plaus, so
    // this has to run before each of them; otherwise they would work with the values of the
    // previous round or channel.
    auto filterPlaus = [&](const COTProfile &p) {
        for (int r = 0; r < m_numOTSteps; ++r)
            m_harmonicFilter.filter(p[size_t(r)].v, w.plaus[size_t(r)].v);
    };
    // Splits the given profile anew by plausibility. The input is the original amplitude row each
    // time and not the last result, so rounds sharpen the split without piling up amplitude.
    auto mapCoarse = [&](const std::vector<double> &q, COTProfile &p) {
        getOTProfileFromToneProfileMapOT(m_fmtOT, m_fmtOT, m_otMapOT, q, 1, w.plaus, p, nullptr);
    };
    auto mapFine = [&](const std::vector<double> &q, COTProfile &o) {
        getOTProfileFromToneProfileMapOT(m_fmtTone440, m_fmtOT, m_toneMapOT, q, 1, w.plaus, o, &boost);
    };
    // From the block when there is one, else from the cache.
    auto readProfile = [&](int channel, bool onsetPass, std::vector<double> &out) {
        if (block) {
            const double *p = block->profile(channel, sample);
            out.assign(p, p + block->steps);
            if (!onsetPass)
                return;
            // Sample 3 has the winds 2, 1 and 0; from sample 20 on the full 20 are used.
            const int count = std::min(sample, kOnsetWinds);
            const double *winds[kOnsetWinds];
            // Nearest first, as in getOnsetProfile: floating-point sums depend on their order, and
            // both routes have to give the same carpet.
            for (int i = 0; i < count; ++i)
                winds[i] = block->spreadWind(channel, sample - 1 - i);
            filterOnsetToneProfileSpread(winds, count, out);
            return;
        }
        if (onsetPass) {
            getOnsetProfile(sample, channel, out);
            return;
        }
        CEnvCache<CToneProfileCacheSample> &cache = m_profileCaches[channel * 4];
        // Copied out so that the object can be released at once and the copy smoothed in place.
        CToneProfileCacheSample *obj = cache.getObject(sample, true);
        out = obj->profile;
        cache.unlockObject(obj);
    };

    // Pass 0 handles the plain profile and pass 1 the onset part. They share the scratch vectors
    // and keep apart only their results, w.plain and w.onset.
    for (int pass = 0; pass < 2; ++pass) {
        const bool onsetPass = pass == 1;
        COTProfile *result = onsetPass ? w.onset : w.plain;
        if (m_numChan == 1) {
            readProfile(0, onsetPass, w.tone);
            // Size 2 spans five tone steps. Smoothing comes before the resampling, so both grids
            // see the same smoothed amplitudes.
            smoothToneProfile(w.tone, 2, 1, 2.0);
            resampleToOTGrid(w.tone, w.toneOT);
            // The first split has no plausibility to go by; the rounds below start from it.
            getOTProfileFromToneProfile(m_fmtOT, w.toneOT, w.ot);
            for (int it = 0; it < kMonoOTIterations; ++it) {
                filterPlaus(w.ot);
                mapCoarse(w.toneOT, w.ot);
            }
            filterPlaus(w.ot);
            mapFine(w.tone, result[0]);
            applyHarmonicTemplate(result[0]);
            continue;
        }
        readProfile(0, onsetPass, w.toneCh[0]);
        readProfile(1, onsetPass, w.toneCh[1]);
        // The mix is taken before the channels are smoothed in place; taken later, it would be
        // smoothed twice.
        getMonoToneProfile(w.toneCh[0], w.toneCh[1], w.tone);
        smoothToneProfile(w.tone, 2, 1, 2.0);
        smoothToneProfile(w.toneCh[0], 2, 1, 2.0);
        smoothToneProfile(w.toneCh[1], 2, 1, 2.0);
        resampleToOTGrid(w.tone, w.toneOT);
        resampleToOTGrid(w.toneCh[0], w.toneChOT[0]);
        resampleToOTGrid(w.toneCh[1], w.toneChOT[1]);
        // The rounds on the mix give both channels a common idea of which tones sound, so a tone
        // is less likely to be read differently left and right.
        getOTProfileFromToneProfile(m_fmtOT, w.toneOT, w.ot);
        for (int it = 0; it < kStereoMixOTIterations; ++it) {
            filterPlaus(w.ot);
            mapCoarse(w.toneOT, w.ot);
        }
        // Copied before the loop, because channel 0 overwrites w.ot while channel 1 has to start
        // from the same shared split.
        w.otRight = w.ot;
        COTProfile *state[2] = {&w.ot, &w.otRight};
        for (int c = 0; c < 2; ++c) {
            // One coarse round with the channel's own amplitudes, then the final round on the tone
            // grid. w.plaus is shared by the channels and is filled anew before each mapping.
            filterPlaus(*state[c]);
            mapCoarse(w.toneChOT[c], *state[c]);
            filterPlaus(*state[c]);
            mapFine(w.toneCh[c], result[c]);
            applyHarmonicTemplate(result[c]);
        }
    }

    // A null second entry tells the carpet sample that the recording is mono.
    const COTProfile *plain[2] = {&w.plain[0], m_numChan == 2 ? &w.plain[1] : nullptr};
    const COTProfile *onset[2] = {&w.onset[0], m_numChan == 2 ? &w.onset[1] : nullptr};
    // Writes only to this sample's own slot, so parallel calls for different samples do not meet.
    m_carpet->samples()[size_t(sample)].setFromProfiles(plain, onset);
}

// Returns true when the area is complete and false after a cancel; samples finished by then keep
// their new values, so the carpet is then a mixture of old and new.
bool ToneRecog::calcCarpet(int first, int last, CBackgrWorkProt *prot)
{
    CHECK_INIT("calcCarpet");
    if (first < 0 || last >= m_numSamples || last < first)
        ERR("ToneRecog::calcCarpet - Invalid sample area");
    // Its rows are made from the carpet that is about to be rewritten, so they would be out of
    // date afterwards.
    m_ecoCache.releaseAll();

    // Block by block: first the profiles that the block's samples and their
    // onset winds read, with their spreads as winds, on all threads and without
    // a lock, then the samples. Each profile depends only on its spectrum
    // sample, so the carpet is the one that single samples computed through the
    // caches give. The winds at a block's end serve the next block's first
    // samples and move over to it instead of being computed again.
    double from = 0.0;
    double to = 1.0;
    if (prot)
        prot->getArea(from, to);
    // 64-bit, since last - first + 1 and the rounding up to blocks could overflow int. A range of
    // 1200 samples gives (1200 + 511) / 512 = 3 blocks.
    const qint64 range = qint64(last) - first + 1;
    const int numBlocks = int((range + kCarpetBlock - 1) / kCarpetBlock);
    CarpetBlock block;
    block.steps = m_numExtToneSteps;
    for (int c = 0; c < m_numChan; ++c) {
        // Room for the largest block plus the winds before it, at most 532 rows, so one allocation
        // serves the whole run.
        const size_t size = size_t(std::min<qint64>(range, kCarpetBlock) + kOnsetWinds) * size_t(block.steps);
        block.profiles[c].resize(size);
        block.spread[c].resize(size);
    }
    for (int b = 0; b < numBlocks; ++b) {
        const int b0 = int(first + qint64(b) * kCarpetBlock);
        const int b1 = int(std::min<qint64>(last, qint64(b0) + kCarpetBlock - 1));
        // Starting from sample 0, block 1 covers 512..1023 and its rows start at 492. The first
        // block of an area that starts later also reaches back, but computes those winds itself.
        const int blockFirst = std::max(0, b0 - kOnsetWinds);
        // The previous block ends at b0 - 1: its last profiles are this block's first.
        const int kept = b > 0 ? b0 - blockFirst : 0;
        // This must happen while block.first still holds the previous block's value, as the source
        // rows are addressed through it. They lie hundreds of rows behind the destination, so the
        // two do not overlap.
        if (kept > 0) {
            const size_t values = size_t(kept) * size_t(block.steps);
            for (int c = 0; c < m_numChan; ++c) {
                std::copy_n(block.profile(c, blockFirst), values, block.profiles[c].data());
                std::copy_n(block.spreadWind(c, blockFirst), values, block.spread[c].data());
            }
        }
        block.first = blockFirst;
        block.count = b1 - blockFirst + 1;
        const int fresh = block.count - kept;
        // The index runs over channels within samples: in stereo, i = 5 means channel 1 of the
        // third new sample. Each index writes its own row, which is why no lock is needed.
        parallelFor(0, fresh * m_numChan - 1, [&](int i) {
            const int c = i % m_numChan;
            const int s = block.first + kept + i / m_numChan;
            thread_local CToneProfileCacheSample one;
            // Called directly and not through the cache; c * 4 selects the unsmoothed 440 Hz
            // creator of the channel.
            m_profileCreators[c * 4].fill(s, one);
            double *p = block.profile(c, s);
            std::copy_n(one.profile.data(), block.steps, p);
            spreadOnsetWind(p, block.steps, kOnsetRadius, block.spreadWind(c, s));
        });
        if (prot)
            prot->setSubArea(b, numBlocks, from, to);
        // The samples only read the block, so all threads can share it. Reporting 1.0 at the end
        // lets a cancel be noticed even if the loop itself was too short to report.
        const bool done = parallelForProt(b0, b1, [&](int s) { calcCarpetSampleFrom(s, &block); }, prot)
                          && protSetProgress(prot, 1.0);
        if (!done) {
            // The progress area is narrowed per block, so the caller's own area is put back on
            // this way out as well as at the end.
            if (prot)
                prot->setArea(from, to);
            return false;
        }
    }
    if (prot)
        prot->setArea(from, to);
    return true;
}

// Background amplitude per pitch from the window of samples that starts at this one and looks
// ahead. The rows come from the eco cache; the work itself is in backgrAmplOf.
void ToneRecog::getCarpetBackgrAmpl(int sample, int channel, int window, int k,
                                    std::vector<double> &out)
{
    CHECK_INIT("getCarpetBackgrAmpl");
    checkBackgrArgs(sample, channel, window, k);
    // Called for every sample of a recording: the usual short windows need no
    // allocation.
    constexpr int kStackWindow = 64;
    CCarpetCacheSample *takenStack[kStackWindow];
    std::vector<CCarpetCacheSample *> takenHeap;
    CCarpetCacheSample **taken = takenStack;
    if (window > kStackWindow) {
        takenHeap.resize(size_t(window));
        taken = takenHeap.data();
    }
    // Near the end fewer rows exist: sample 95 of 100 with window 10 takes 5. The checks before
    // guarantee at least one, and the 64-bit sum cannot wrap for a huge window.
    const int numTaken = int(std::min<qint64>(qint64(sample) + window, m_numSamples)) - sample;
    m_ecoCache.getObjects(sample, 1, numTaken, taken);
    backgrAmplOf(taken, numTaken, channel, window, k, out);
    m_ecoCache.unlockObjects(taken, numTaken);
}

void ToneRecog::computeCarpetEcoSample(int sample, CCarpetCacheSample &out) const
{
    CHECK_INIT("computeCarpetEcoSample");
    if (sample < 0 || sample >= m_numSamples)
        ERR("ToneRecog::computeCarpetEcoSample - Invalid sample index");
    m_ecoCreator.fill(sample, out);
}

// The same result without touching the cache: the caller supplies the rows of this and the
// following samples in order, at least as many as numTaken below.
void ToneRecog::getCarpetBackgrAmpl(int sample, const CCarpetCacheSample *const *rows, int channel, int window,
                                    int k, std::vector<double> &out) const
{
    CHECK_INIT("getCarpetBackgrAmpl");
    checkBackgrArgs(sample, channel, window, k);
    const int numTaken = int(std::min<qint64>(qint64(sample) + window, m_numSamples)) - sample;
    backgrAmplOf(rows, numTaken, channel, window, k, out);
}

// k is a rank counted from 0, so it must stay below the window. In mono any channel number is
// accepted, because backgrAmplOf reads the mix there.
void ToneRecog::checkBackgrArgs(int sample, int channel, int window, int k) const
{
    if (sample < 0 || sample >= m_numSamples)
        ERR("ToneRecog::getCarpetBackgrAmpl - Invalid sample index");
    if (window < 1)
        ERR("ToneRecog::getCarpetBackgrAmpl - Invalid window size");
    if (k < 0 || k >= window)
        ERR("ToneRecog::getCarpetBackgrAmpl - Invalid k value");
    if (channel >= 0 && m_numChan == 2 && channel >= m_numChan)
        ERR("ToneRecog::getCarpetBackgrAmpl - Invalid channel");
}

#if defined(__SSE2__)
namespace {

// Windows up to this size select through a sorting network, 16 tone steps at a time.
constexpr int kBackgrNetworkWindow = 16;

// For every step t < steps: the smaller of row 0's code and the k-th smallest
// (from 0) of the window's codes, where rows numTaken .. window - 1 are silence.
// The codes' values rise with the code, so this is the code of the smaller of
// the two amplitudes, as a selection per step gives it. Batcher's odd-even
// merge sort of 16 places, without the comparators that reach beyond the
// window, sorts each lane; compare-exchange is an unsigned byte min and max.
void backgrCodesBySorting(const quint8 *const *rows, int numTaken, int window, int k, quint8 silence, int steps,
                          quint8 *chosen)
{
    // A full sorting network for 16 places has 63 comparators, so 64 entries are enough.
    int pairs[64][2];
    int numPairs = 0;
    // p is the length of the runs already sorted and d the distance compared while two of them are
    // merged. For p = 2 the first four places get (0,2), (1,3) and then (1,2).
    for (int p = 1; p < kBackgrNetworkWindow; p <<= 1) {
        for (int d = p; d >= 1; d >>= 1) {
            for (int j = d % p; j + d < kBackgrNetworkWindow; j += 2 * d) {
                for (int i = 0; i < std::min(d, kBackgrNetworkWindow - j - d); ++i) {
                    const int a = i + j;
                    const int b = i + j + d;
                    // The first test keeps a comparator inside one merged run of 2 * p. Those
                    // reaching beyond the window can go because larger codes move to higher
                    // places: imagined places holding the maximum there would never change.
                    if (a / (2 * p) == b / (2 * p) && b < window) {
                        pairs[numPairs][0] = a;
                        pairs[numPairs][1] = b;
                        ++numPairs;
                    }
                }
            }
        }
    }
    const __m128i silent = _mm_set1_epi8(char(silence));
    alignas(16) quint8 tail[kBackgrNetworkWindow][16];
    __m128i v[kBackgrNetworkWindow];
    for (int t0 = 0; t0 < steps; t0 += 16) {
        const int count = std::min(16, steps - t0);
        for (int n = 0; n < window; ++n) {
            if (n >= numTaken) {
                v[n] = silent;
            } else if (count == 16) {
                v[n] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[n] + t0));
            } else {
                // A short last group is padded to 16 bytes so that the load does not read past the
                // end of the row; the padded lanes are dropped again when storing.
                std::fill(tail[n], tail[n] + 16, silence);
                std::copy(rows[n] + t0, rows[n] + t0 + count, tail[n]);
                v[n] = _mm_load_si128(reinterpret_cast<const __m128i *>(tail[n]));
            }
        }
        // Kept aside because the sort overwrites place 0, and the current sample's codes are
        // needed once more at the end.
        const __m128i first = v[0];
        for (int q = 0; q < numPairs; ++q) {
            __m128i &a = v[pairs[q][0]];
            __m128i &b = v[pairs[q][1]];
            // Held in a temporary, since the maximum still needs the old value of a.
            const __m128i lo = _mm_min_epu8(a, b);
            b = _mm_max_epu8(a, b);
            a = lo;
        }
        const __m128i result = _mm_min_epu8(first, v[k]);
        if (count == 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(chosen + t0), result);
        } else {
            alignas(16) quint8 out[16];
            _mm_store_si128(reinterpret_cast<__m128i *>(out), result);
            std::copy(out, out + count, chosen + t0);
        }
    }
}

} // namespace
#endif

// For each tone step the smaller of the current amplitude and the k-th smallest in the window
// counts, and ten steps add up to a pitch. With amplitudes 5, 2, 3 and one silent sample, k = 1
// picks 2 from 0, 2, 3, 5. A short peak therefore does not raise the background.
void ToneRecog::backgrAmplOf(const CCarpetCacheSample *const *taken, int numTaken, int channel, int window, int k,
                             std::vector<double> &out) const
{
    out.assign(size_t(m_numPitches), 0.0);
    const bool mix = channel < 0 || m_numChan == 1;
    // The selection works on the amplitude codes, whose values rise with the
    // code, so the k-th smallest code decodes to the k-th smallest value.
    constexpr int kStackWindow = 64;
    quint8 codesStack[kStackWindow];
    std::vector<quint8> codesHeap;
    quint8 *codes = codesStack;
    if (window > kStackWindow) {
        codesHeap.resize(size_t(window));
        codes = codesHeap.data();
    }
    // Samples beyond the recording count as silence.
    const quint8 silence = encodeAmplCode(0.0);
#if defined(__SSE2__)
    // Short windows take the vector path; longer ones, and builds without SSE2, select step by
    // step below with the same result.
    if (window <= kBackgrNetworkWindow) {
        const quint8 *rows[kBackgrNetworkWindow];
        for (int n = 0; n < numTaken; ++n)
            rows[n] = (mix ? taken[n]->ampl : taken[n]->channelAmpl[channel]).data();
        thread_local std::vector<quint8> chosen;
        chosen.resize(size_t(m_numToneSteps));
        backgrCodesBySorting(rows, numTaken, window, k, silence, m_numToneSteps, chosen.data());
        for (int t = 0; t < m_numToneSteps; ++t)
            out[size_t(t / kTonePitchesPerTone)] += decodeAmplCode(chosen[size_t(t)]);
        return;
    }
#endif
    for (int t = 0; t < m_numToneSteps; ++t) {
        for (int n = 0; n < numTaken; ++n)
            codes[n] = (mix ? taken[n]->ampl : taken[n]->channelAmpl[channel])[size_t(t)];
        std::fill(codes + numTaken, codes + window, silence);
        // Read before the selection, which reorders codes and would leave some other sample at
        // index 0.
        const double cur = decodeAmplCode(codes[0]);
        std::nth_element(codes, codes + k, codes + window);
        out[size_t(t / kTonePitchesPerTone)] += std::min(cur, decodeAmplCode(codes[k]));
    }
}

// Tries ten shifts of the pitch boundaries in tenths of a semitone and takes the one whose tones
// lie closest together. Returns 0 on success, 1 when the area is empty or a shift finds no
// amplitude, and 2 after a cancel; frequency and deviation are written only for 0.
int ToneRecog::calcStdPitchFrq(int channel, int first, int last, double &frequency,
                               double &deviation, CBackgrWorkProt *prot)
{
    CHECK_INIT("calcStdPitchFrq");
    if (channel < -1 || channel > 1)
        ERR("ToneRecog::calcStdPitchFrq - Invalid channel");
    // Never read beyond the carpet, whatever area the caller names.
    first = std::max(first, 0);
    last = std::min(last, m_carpet->numSamples() - 1);
    if (last < first)
        return 1;

    // Per shift k, the deviations of the samples' pitches in sample order; the
    // samples are split into chunks that all threads fill, and the weighted mean
    // and spread then run over the chunks in order, so the sums run as on one
    // thread over the joined lists (which are never built).
    const int n = last - first + 1;
    const int numChunks = (n + kStdPitchChunk - 1) / kStdPitchChunk;
    struct Chunk
    {
        std::vector<double> devs;
        std::vector<double> weights;
        std::vector<double> sums;
        std::vector<double> weightSums;
    };
    std::vector<Chunk> chunks(static_cast<size_t>(numChunks));
    double estimate[10];
    double spread[10];
    bool estimated[10] = {};
    const std::vector<CToneCarpetSample> &samples = m_carpet->samples();
    // Collects for shift k how far each sounding pitch of each sample lies from its nominal place.
    // A chunk belongs to one task at a time, and clearing its lists keeps their memory for the
    // next shift.
    auto fillChunk = [&](int k, int c) {
        Chunk &ch = chunks[size_t(c)];
        ch.devs.clear();
        ch.weights.clear();
        ch.sums.resize(size_t(m_numPitches));
        ch.weightSums.resize(size_t(m_numPitches));
        const int s1 = std::min(last, first + (c + 1) * kStdPitchChunk - 1);
        for (int s = first + c * kStdPitchChunk; s <= s1; ++s) {
            std::fill(ch.sums.begin(), ch.sums.end(), 0.0);
            std::fill(ch.weightSums.begin(), ch.weightSums.end(), 0.0);
            for (const CToneCarpetEntry &e : samples[size_t(s)].entries) {
                // The shift moves the borders between pitches: step 8 belongs to pitch 0, but with
                // k = 3 it becomes 11 and counts for pitch 1. Tones that lie across a border at
                // one shift are thus whole at another.
                const int t = e.toneStep + k;
                if (t < 0 || t >= m_numToneSteps)
                    continue;
                const int p = t / kTonePitchesPerTone;
                const double a = decodeAmplCode(channel < 0 ? e.mixAmplCode() : e.amplCode[channel]);
                ch.sums[size_t(p)] += m_fmtTone440.centrePitch(t) * a;
                ch.weightSums[size_t(p)] += a;
            }
            for (int p = 0; p < m_numPitches; ++p) {
                if (ch.weightSums[size_t(p)] > 0.0) {
                    // Amplitude-weighted centre less the nominal pitch: centres 60.1 with weight 1
                    // and 60.2 with weight 3 give 60.175, a deviation of 0.175 from pitch 60.
                    ch.devs.push_back(ch.sums[size_t(p)] / ch.weightSums[size_t(p)] - (m_minPitch + p));
                    ch.weights.push_back(ch.weightSums[size_t(p)]);
                }
            }
        }
    };
    // weightedMeanStdDev over the chunks joined in order, without joining them.
    auto meanAndSpread = [&](int k) {
        double mean = 0.0;
        double sum = 0.0;
        size_t count = 0;
        for (const Chunk &ch : chunks) {
            count += ch.devs.size();
            for (size_t i = 0; i < ch.devs.size(); ++i) {
                if (ch.weights[i] < 0.0)
                    return;
                mean += ch.devs[i] * ch.weights[i];
                sum += ch.weights[i];
            }
        }
        if (count == 0 || sum == 0.0)
            return;
        mean /= sum;
        // The spread needs the finished mean, hence a second run over the chunks.
        double sd = 0.0;
        sum = 0.0;
        for (const Chunk &ch : chunks) {
            for (size_t i = 0; i < ch.devs.size(); ++i) {
                const double d = ch.devs[i] - mean;
                sd += ch.weights[i] * d * d;
                sum += ch.weights[i];
            }
        }
        // Takes the artificial shift out again: a mean of 0.05 found at k = 3 stands for a real
        // deviation of -0.25 semitones.
        estimate[k + 5] = mean - k * 0.1;
        spread[k + 5] = std::sqrt(sd / sum);
        estimated[k + 5] = true;
    };
    double from = 0.0;
    double to = 1.0;
    if (prot)
        prot->getArea(from, to);
    for (int k = -5; k <= 4; ++k) {
        if (prot)
            prot->setSubArea(k + 5, 10, from, to);
        // The end of each pass is reported too, so a short pass also hears a cancel.
        const bool done = parallelForProt(0, numChunks - 1, [&](int c) { fillChunk(k, c); }, prot)
                          && protSetProgress(prot, 1.0);
        if (prot)
            prot->setArea(from, to);
        if (!done)
            return 2;
        // Runs on the calling thread after the pass has finished; the next shift refills the same
        // chunks, so it cannot wait.
        meanAndSpread(k);
        if (!estimated[k + 5])
            return 1;
    }
    // The smallest spread wins, because there the borders cut through the fewest tones; on a tie
    // the lower shift stays.
    int m = 0;
    for (int i = 1; i < 10; ++i)
        if (spread[i] < spread[m])
            m = i;
    // The estimate is in semitones from 440 Hz, so about 0.079 leads to 442 Hz. The deviation
    // returned beside it is in semitones too.
    frequency = pitchToFrq(440.0, estimate[m] + 69.0);
    deviation = spread[m];
    return 0;
}

// Adds up the carpet's amplitudes by pitch class and lets KeyRecog rank the keys. Returns 0 on
// success, 1 when the analysis gives no answer and 2 after a cancel. An empty area skips the loop
// and passes on a histogram of zeros.
int ToneRecog::calcKey(int channel, int first, int last, int count, std::vector<KeyRecogKey> &keys,
                       std::vector<double> &scores, CBackgrWorkProt *prot)
{
    CHECK_INIT("calcKey");
    if (channel < -1 || channel > 1)
        ERR("ToneRecog::calcKey - Invalid channel");
    first = std::max(first, 0);
    last = std::min(last, m_carpet->numSamples() - 1);

    std::vector<double> hist(12, 0.0);
    const std::vector<CToneCarpetSample> &samples = m_carpet->samples();
    const int n = last - first + 1;
    for (int s = first; s <= last; ++s) {
        for (const CToneCarpetEntry &e : samples[size_t(s)].entries) {
            // The carpet lies on the 440 Hz grid; read it on the document's grid.
            const int t = e.toneStep + m_stdPitchTenths;
            if (t < 0 || t >= m_numToneSteps)
                continue;
            // The remainder is taken twice so that a negative pitch also lands in 0..11: -1 gives
            // 11, and 61 gives 1.
            const int pitchClass = ((m_minPitch + t / kTonePitchesPerTone) % 12 + 12) % 12;
            const double a = decodeAmplCode(channel < 0 ? e.mixAmplCode() : e.amplCode[channel]);
            // A missing channel decodes to a negative amplitude; it adds nothing.
            if (a > 0.0)
                hist[size_t(pitchClass)] += a;
        }
        if (prot && !prot->setProgress(double(s - first) / n)) {
            // Both outputs are emptied, so a cancelled call leaves no results of an earlier one
            // behind.
            keys.clear();
            scores.clear();
            return 2;
        }
    }

    KeyRecog recog;
    recog.init();
    // analyzeKey checks the count and fills (or empties) both outputs.
    return recog.analyzeKey(hist, count, keys, scores) ? 0 : 1;
}
