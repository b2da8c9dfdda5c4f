#pragma once
// The tone recognition core of one recording: binds the short-time spectrum of
// one or two channels and the document's tone carpet, fixes the pitch range and
// the standard pitch, and offers cached tone profiles, onset profiles and the
// display form of carpet samples on that basis.
//
// init runs only while no computation or reader is under way. After it, the
// cache getters and getOnsetProfile may be called from any thread at once
// (each cache guards itself); everything else is only read.
#include "wave/CEffFilter.h"
#include "wave/CEnvCache.h"
#include "wave/COTProfileFormat.h"
#include "wave/OTMap.h"
#include "wave/ToneRecogCaches.h"

#include <vector>

class CBackgrWorkProt;
class CToneCarpet;
class CWaveSpectrum;
class KeyRecogKey;

class ToneRecog
{
public:
    ToneRecog();
    virtual ~ToneRecog();
    ToneRecog(const ToneRecog &) = delete;
    ToneRecog &operator=(const ToneRecog &) = delete;

    // right is null for a mono recording. The carpet must already have the
    // spectrum's sample count and channel count. False (and nothing changed)
    // when already bound to exactly these arguments and the left spectrum still
    // has the same bin and sample counts; otherwise re-initialises formats,
    // maps and caches (cached objects are dropped) and returns true.
    bool init(const CWaveSpectrum *left, const CWaveSpectrum *right, CToneCarpet *carpet,
              int minPitch, int maxPitch, double stdPitchFrq);

    int minPitch() const;
    int maxPitch() const;
    int numPitches() const;
    int numExtPitches() const;
    int maxExtPitch() const;
    int numSamples() const;
    int numChan() const;
    double stdPitchFrq() const;
    double stdPitchSemitones() const;
    // Added to a step of the 440 Hz tone grid it gives the step of the same
    // frequency on the document's grid.
    int stdPitchTenths() const;

    // Spectrum sample of a time: halves round up, also for negative times.
    int tickL(double seconds) const;
    double timeOfTick(int index) const;

    const COTProfileFormat &fmtTone440() const;
    const COTProfileFormat &fmtToneStd() const;
    const COTProfileFormat &fmtOT() const;
    int numToneSteps() const;
    int numExtToneSteps() const;
    int numOTSteps() const;
    int numExtOTSteps() const;
    // For each step of the 440 Hz tone grid the overtone-grid step holding its centre.
    const std::vector<int> &toneToOTStep() const;
    const OTMap &otMapOT() const;
    const OTMap &toneMapOT() const;
    const CEffFilter &harmonicFilter() const;
    CToneCarpet *carpet() const;
    const CWaveSpectrum *spectrum(int channel) const;

    // A tone profile, locked until the matching unlock. A negative channel means
    // the mix (stereo) or the only channel (mono). docGrid: the grid at the
    // document's standard pitch instead of 440 Hz.
    CToneProfileCacheSample *getToneProfileCacheSample(int sample, int channel, bool docGrid,
                                                       bool smoothed);
    void unlockToneProfileCacheSample(CToneProfileCacheSample *obj, int channel, bool docGrid,
                                      bool smoothed);
    CCarpetCacheSample *getCarpetEcoCacheSample(int sample);
    void unlockCarpetEcoCacheSample(CCarpetCacheSample *obj);

    // The profile that getToneProfileCacheSample hands out, computed without
    // the cache, so that many threads can compute profiles at once.
    void computeToneProfile(int sample, int channel, bool docGrid, bool smoothed,
                            CToneProfileCacheSample &out) const;

    // The tone profile of a channel (440 Hz grid) less what the 20 samples
    // before it already held: what begins at this sample.
    void getOnsetProfile(int sample, int channel, std::vector<double> &out);

    // A tone profile on the 440 Hz tone grid summed onto the overtone grid, into
    // out (which keeps its capacity).
    void resampleToOTGrid(const std::vector<double> &profile, std::vector<double> &out) const;

    // Computes and stores one carpet sample. Any thread; each sample by one
    // worker at a time.
    void calcCarpetSample(int sample);
    // Every sample of [first, last] in parallel; prot (may be null) sees the
    // progress. False when cancelled (samples not reached keep their content).
    bool calcCarpet(int first, int last, CBackgrWorkProt *prot);

    // Per semitone of the pitch range, the amplitude that stays under the
    // sample's tones during the next window samples: per tone step the smaller
    // of the current amplitude and the k-th smallest (from 0) over the window
    // (zeros past the end). A negative channel reads the mix.
    void getCarpetBackgrAmpl(int sample, int channel, int window, int k, std::vector<double> &out);
    // The same from the display forms of the samples sample .. sample + window - 1
    // (those inside the recording) given in rows, without the cache: many
    // threads at once.
    void getCarpetBackgrAmpl(int sample, const CCarpetCacheSample *const *rows, int channel, int window, int k,
                             std::vector<double> &out) const;
    // The display form that getCarpetEcoCacheSample hands out, computed without
    // the cache.
    void computeCarpetEcoSample(int sample, CCarpetCacheSample &out) const;

    // The standard pitch in Hz from where within their semitones the carpet's
    // tones of [first, last] lie, with the spread (semitones) of the estimate.
    // channel -1 reads the mixed amplitudes. 0: estimated; 1: nothing to
    // estimate; 2: cancelled (outputs untouched in both cases).
    int calcStdPitchFrq(int channel, int first, int last, double &frequency, double &deviation,
                        CBackgrWorkProt *prot);

    // The best count keys (count >= 1) of [first, last] from the carpet's
    // amplitudes summed per pitch class on the document's grid, with their
    // scores relative to the best. channel -1 reads the mixed amplitudes.
    // 0: keys found; 1: no key; 2: cancelled (both outputs empty in 1 and 2).
    int calcKey(int channel, int first, int last, int count, std::vector<KeyRecogKey> &keys,
                std::vector<double> &scores, CBackgrWorkProt *prot);

private:
    struct CarpetBlock;

    void calcCarpetSampleFrom(int sample, const CarpetBlock *block);
    // The onset profile of profiles[0] given its winds profiles[1..count-1],
    // nearest first.
    static void onsetOfProfiles(const std::vector<double> *const *profiles, int count, std::vector<double> &out);
    int profileCacheIndex(int channel, bool docGrid, bool smoothed, const char *method) const;
    void checkBackgrArgs(int sample, int channel, int window, int k) const;
    void backgrAmplOf(const CCarpetCacheSample *const *taken, int numTaken, int channel, int window, int k,
                      std::vector<double> &out) const;

    bool m_initialised = false;
    const CWaveSpectrum *m_left = nullptr;
    const CWaveSpectrum *m_right = nullptr;
    int m_numChan = 1;
    CToneCarpet *m_carpet = nullptr;
    int m_minPitch = 0;
    int m_maxPitch = 0;
    int m_numPitches = 0;
    int m_maxExtPitch = 0;
    int m_numExtPitches = 0;
    double m_stdPitchFrq = 440.0;
    double m_stdPitchSemitones = 0.0;
    int m_stdPitchTenths = 0;
    int m_numFrqs = 0;
    int m_numSamples = 0;
    COTProfileFormat m_fmtTone440;
    COTProfileFormat m_fmtToneStd;
    int m_numToneSteps = 0;
    int m_numExtToneSteps = 0;
    // Indexed channel * 4 + grid * 2 + smoothed; channel 2 is the mix.
    CToneProfileCacheCreator m_profileCreators[12];
    CEnvCache<CToneProfileCacheSample> m_profileCaches[12];
    CCarpetCacheSampleCreator m_ecoCreator;
    CEnvCache<CCarpetCacheSample> m_ecoCache;
    COTProfileFormat m_fmtOT;
    int m_otPitchesPerTone = 3;
    int m_numOTSteps = 0;
    int m_numExtOTSteps = 0;
    std::vector<int> m_toneToOTStep;
    OTMap m_otMapOT;
    OTMap m_toneMapOT;
    CEffFilter m_harmonicFilter;
};
