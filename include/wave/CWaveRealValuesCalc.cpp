/*
 * Adds the sinusoids of a bin range as one complex vector: its length gives the envelope, its
 * angle the phase, and its turn over a tiny time step the frequency. init must run first; it
 * tabulates a rotation for each time, bin and phase code, a second set m_frqStep later, and the
 * reciprocal window per time. calcRealValues reads these through sum, whose indexing must match
 * the layout init writes.
 */
#include "wave/CWaveRealValuesCalc.h"

#include <cmath>

#include "Rounding.h"
#include "ToolsErr.h"
#include "ToolsNum.h"
#include "ValueCodeTables.h"
#include "wave/CWaveSpectrum.h"
#include "wave/CWindowFunc.h"

void CWaveRealValuesCalc::init(const CWaveSpectrum *spectrum, const std::vector<double> &times)
{
    if (!spectrum)
        ERR("CWaveRealValuesCalc::init - No spectrum specified");
    if (!spectrum->isFFT())
        ERR("CWaveRealValuesCalc::init - Spectrum is no FFT spectrum");
    if (times.empty())
        ERR("CWaveRealValuesCalc::init - Time vector size must >= 1");
    m_frqStep = 1e-6;
    m_spectrum = spectrum;
    m_numFrqs = spectrum->numFrqs();
    const size_t T = times.size();
    const size_t B = size_t(m_numFrqs);
    m_rotation.assign(T * B * 256, {});
    m_rotationShifted.assign(T * B * 256, {});
    for (size_t t = 0; t < T; ++t) {
        for (size_t j = 0; j < B; ++j) {
            const double turn = 2.0 * M_PI * spectrum->frq(int(j));
            std::complex<double> *rot = &m_rotation[(t * B + j) * 256];
            std::complex<double> *rotS = &m_rotationShifted[(t * B + j) * 256];
            for (int c = 0; c < 256; ++c) {
                const double phase = PHASE_CODE_VALUES[c];
                // The angle runs backwards as time grows: at 1000 Hz, 0.00025 s takes a quarter
                // turn off the stored phase.
                const double a = phase - turn * times[t];
                const double b = phase - turn * (times[t] + m_frqStep);
                rot[c] = {std::cos(a), std::sin(a)};
                rotS[c] = {std::cos(b), std::sin(b)};
            }
        }
    }
    int kind = 0;
    double param = 0.0;
    spectrum->getWindow(kind, param);
    const CWindowFunc window(1024, kind, param);
    const double windowTime = spectrum->windowTime();
    m_inverseWindow.assign(T, 0.0);
    for (size_t t = 0; t < T; ++t) {
        // Times count from the phase reference point, the window table from the window start. With
        // an offset of half the window, time 0 lands on entry 512.
        const double pos = (times[t] + spectrum->phaseTimeOffset()) / windowTime * 1024;
        // Positions far outside the window (or a window time of 0) read 0.
        const double w = std::fabs(pos) < 1e9 ? window.value(roundHalfAway(pos)) : 0.0;
        // Where the window is 0 the factor is 0 too, so the envelope reads 0 there instead of
        // infinity.
        m_inverseWindow[t] = w > 0 ? 1.0 / w : 0.0;
    }
    m_init = true;
}

std::complex<double> CWaveRealValuesCalc::sum(const std::vector<std::complex<double>> &table,
                                              const CSpecSample &sample, int first, int last, int timeIndex) const
{
    std::complex<double> z(0.0, 0.0);
    const size_t base = size_t(timeIndex) * size_t(m_numFrqs);
    for (int j = first; j <= last; ++j) {
        const CSpecBin &b = sample.bins[size_t(j)];
        // With 513 bins, time 1, bin 2 and phase code 5 are found at (513 + 2) * 256 + 5 = 131845.
        z += decodeAmplCode(b.ampl) * table[(base + size_t(j)) * 256 + b.phase];
    }
    return z;
}

void CWaveRealValuesCalc::calcRealValues(const CSpecSample &sample, int first, int last, int timeIndex,
                                         double *value, double *phase, double *frequency) const
{
    if (!m_init)
        ERR("CWaveRealValuesCalc::calcRealValues - Not init");
    const std::complex<double> z = sum(m_rotation, sample, first, last, timeIndex);
    if (value)
        *value = std::abs(z) * m_inverseWindow[size_t(timeIndex)];
    const double phi1 = std::atan2(z.imag(), z.real());
    if (phase)
        *phase = phi1;
    if (!frequency)
        return;
    // One step later the vector has turned back by 2 pi * f * 1e-6: 1000 Hz gives d = 0.00628, and
    // the division returns 1000.
    const std::complex<double> z2 = sum(m_rotationShifted, sample, first, last, timeIndex);
    const double d = wrapPhase(phi1 - std::atan2(z2.imag(), z2.real()));
    if (d > 0) {
        *frequency = d / (m_frqStep * 2.0 * M_PI);
        return;
    }
    // Without a forward turn, as in silence, the loudest bin's own frequency stands in. Starting
    // at -1 lets a silent bin qualify.
    double best = -1.0;
    for (int j = first; j <= last; ++j) {
        const CSpecBin &b = sample.bins[size_t(j)];
        const double a = decodeAmplCode(b.ampl);
        if (a > best) {
            best = a;
            *frequency = m_spectrum->frq(j) + decodeDevCode(b.dev);
        }
    }
}
