#pragma once
// Evaluates, at prepared time points around a spectrum sample's phase reference
// point, the sum of the sinusoids of a range of bins: its envelope (with the
// analysis window divided out), its phase and its instantaneous frequency. The
// tables trade memory (256 rotations per bin and time) for one look-up and one
// multiply-add per bin.
#include <complex>
#include <vector>

class CSpecSample;
class CWaveSpectrum;

class CWaveRealValuesCalc
{
public:
    CWaveRealValuesCalc() = default;

    // Builds the tables for an FFT spectrum and times in seconds relative to the
    // phase reference point. The spectrum must outlive this object and keep its
    // format.
    void init(const CWaveSpectrum *spectrum, const std::vector<double> &times);
    bool isInit() const { return m_init; }

    // Bins first..last of a sample of the spectrum at prepared time timeIndex.
    // Any output may be null. Any thread (reads only the tables).
    void calcRealValues(const CSpecSample &sample, int first, int last, int timeIndex, double *value, double *phase,
                        double *frequency) const;

private:
    std::complex<double> sum(const std::vector<std::complex<double>> &table, const CSpecSample &sample, int first,
                             int last, int timeIndex) const;

    bool m_init = false;
    double m_frqStep = 1e-6;
    const CWaveSpectrum *m_spectrum = nullptr;
    int m_numFrqs = 0;
    // [time][bin][phase code], flattened.
    std::vector<std::complex<double>> m_rotation;
    std::vector<std::complex<double>> m_rotationShifted;
    std::vector<double> m_inverseWindow;
};
