#pragma once
// One spectrum sample: a compact 4-byte record per frequency bin (amplitude,
// phase and frequency deviation as value codes) and the start time of the
// sample's analysis window.
#include <QtGlobal>

#include <vector>

// Codes of the value-code tables: amplitude 127 = 0.0, phase 127 = angle 0,
// deviation 32767 = 0 Hz.
struct CSpecBin
{
    quint8 ampl = 127;
    quint8 phase = 127;
    quint16 dev = 32767;
};
static_assert(sizeof(CSpecBin) == 4, "a spectrum bin takes exactly four bytes");

class CSpecSample
{
public:
    CSpecSample() : bins(1) {}
    explicit CSpecSample(int numFrqs) : bins(size_t(numFrqs)) {}

    int numFrqs() const { return int(bins.size()); }
    // New bins are silent bins; existing bins keep their codes.
    void setNumFrqs(int n) { bins.resize(size_t(n)); }
    // Sets the chosen codes of every bin to amplitude 0, phase 0 or 0 Hz.
    void resetBins(bool ampl, bool phase, bool dev);
    // Copies the bins of a sample with the same bin count (not the time).
    void copyFrom(const CSpecSample &other);
    // Every amplitude multiplied by factor, re-encoded.
    void scaleAmpl(double factor);

    std::vector<CSpecBin> bins;
    // Seconds from the start of the analysed area to the start of this sample's
    // window; negative = not set (then index / spectrum sample rate).
    double time = -1.0;
};
