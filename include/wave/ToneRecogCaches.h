#pragma once
// The objects that the tone recogniser's sliding-window caches hold, and their
// creators: tone profiles of spectrum samples, and the display form of carpet
// samples. A creator runs under its cache's mutex.
#include "wave/CEnvCache.h"
#include "wave/COTProfileFormat.h"

#include <QtGlobal>

#include <vector>

class CToneCarpet;
class CWaveSpectrum;

struct CToneProfileCacheSample
{
    // One summed amplitude per step of the creator's grid (extended range).
    std::vector<double> profile;
    double max = 0.0;
    double norm = 0.0;
};

class CToneProfileCacheCreator : public CEnvCacheObjCreator<CToneProfileCacheSample>
{
public:
    // channel 0 left (or mono), 1 right, -1 the mix of both (the left channel of
    // a mono recording).
    void set(const CWaveSpectrum *left, const CWaveSpectrum *right, int channel,
             const COTProfileFormat &format, bool smoothed);
    CToneProfileCacheSample *createObject(int index) override;
    // What createObject computes, into an existing object (keeps its capacity).
    void fill(int index, CToneProfileCacheSample &obj) const;

private:
    const CWaveSpectrum *m_left = nullptr;
    const CWaveSpectrum *m_right = nullptr;
    int m_channel = 0;
    COTProfileFormat m_format;
    bool m_smoothed = false;
};

// A carpet sample spread over the document's tone grid for the carpet view: one
// code per tone step, 127 (silence) where no tone sounds.
struct CCarpetCacheSample
{
    std::vector<quint8> ampl;
    std::vector<quint8> onset;
    // Stereo carpets only; empty for mono.
    std::vector<quint8> channelAmpl[2];
    std::vector<quint8> channelOnset[2];
};

class CCarpetCacheSampleCreator : public CEnvCacheObjCreator<CCarpetCacheSample>
{
public:
    void set(const CToneCarpet *carpet, int numToneSteps, int stdPitchTenths);
    CCarpetCacheSample *createObject(int index) override;
    // What createObject computes, into an existing object (keeps its capacity).
    void fill(int index, CCarpetCacheSample &obj) const;

private:
    const CToneCarpet *m_carpet = nullptr;
    int m_numToneSteps = 0;
    int m_stdPitchTenths = 0;
};
