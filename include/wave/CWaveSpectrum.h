#pragma once
// The short-time spectrum of a recording's signal: one spectrum sample per
// analysis step, each with a 4-byte record per frequency bin, plus the format
// that says which frequency each bin stands for and how the samples were made.
//
// No lock: while the spectrum computation runs, worker threads write different
// samples and only read the format; afterwards many threads read. Formats change
// only while nobody reads the spectrum.
#include <QtGlobal>

#include <complex>
#include <vector>

#include "wave/CSpecSample.h"

class CBackgrWorkProt;
class CWaveSpectrum;
struct SerArchive;

// The table form of the deviation computation: per bin and per time step between
// consecutive samples, the deviation code of every phase-difference code. Built
// from the samples' times and the bin frequencies; the deviations of a sample
// then need only its own phases and those of its successor, so the spectrum
// computation fills them while the samples are still in the cache.
class CSpecDevTable
{
public:
    // The size below which calcFrqDeviations takes the table form.
    static constexpr size_t DEFAULT_MAX_ENTRIES = size_t(4) << 20;

    // The time steps from the samples' times, and room for the codes. False (and
    // nothing to fill) when the spectrum has fewer than two samples or no bins,
    // or when the codes would take more than maxEntries entries.
    bool prepare(const CWaveSpectrum &spec, size_t maxEntries);
    int numFrqs() const { return m_numFrqs; }
    // The codes of bin k; the bins are independent (any thread, one per bin).
    void fillBin(const CWaveSpectrum &spec, int k);
    // The deviation codes of sample i (0 <= i < numSamples - 1) from its phases
    // and those of sample i + 1. Writes only sample i.
    void applyToSample(CWaveSpectrum &spec, int i) const;
    // The last sample takes the codes of the one before it.
    void copyToLastSample(CWaveSpectrum &spec) const;

private:
    int m_numFrqs = 0;
    int m_stepCount = 0;
    size_t m_perBin = 0;
    std::vector<double> m_stepSec;
    std::vector<int> m_stepOfPair;
    std::vector<quint16> m_codes; // per bin: stepCount x 256
};

class CWaveSpectrum
{
public:
    // 200 samples of 500 bins, bin i at 10 i Hz, 100 samples per second, wave
    // rate 10000, not an FFT spectrum, rectangular window, phase time offset 0.
    CWaveSpectrum();

    // ---- format
    // Samples grow with silent samples or shrink; every sample gets the bin
    // count (existing bins keep their codes); new bin frequencies are 0.0, new
    // bin flags 1.
    void setSize(int numSamples, int numFrqs);
    // The same for a spectrum that is about to be computed: the samples are
    // replaced by samples without bins, and whoever fills a sample gives it its
    // numFrqs bins (so that a worker thread allocates and first touches the
    // memory of the samples it computes, instead of one thread all of it).
    void setSizeUnfilled(int numSamples, int numFrqs);
    void setNumFrqs(int numFrqs);
    void setNumSamples(int numSamples);
    // Bin i at waveRate / fftSize * i Hz.
    void setFrqsFFT(int waveRate, int fftSize);
    // Takes the vector as bin frequencies; it must hold numFrqs() entries.
    void setFrqs(const std::vector<double> &frqs);
    void setSpecSampleRate(double rate) { m_specSampleRate = rate; }
    void setWaveRate(int rate) { m_waveRate = rate; }
    void setIsFFT(bool isFFT) { m_isFFT = isFFT; }
    void setWindow(int kind, double param)
    {
        m_windowKind = kind;
        m_windowParam = param;
    }
    // Seconds from a sample's window start to its phase reference point.
    void setPhaseTimeOffset(double sec);
    // Samples first..last (last < 0: to the end) get their nominal times rounded
    // to whole wave samples.
    void setSampleTimes(int first, int last);
    // Everything of the format of another spectrum; the samples' contents stay.
    void copyFormat(const CWaveSpectrum &other);
    // Recomputes the phase advance of bin i, or of every bin when i < 0.
    void updatePhaseAdvance(int i);

    // ---- reading
    int numSamples() const { return m_numSamples; }
    int numFrqs() const { return m_numFrqs; }
    double specSampleRate() const { return m_specSampleRate; }
    double specSampleTime() const { return 1.0 / m_specSampleRate; }
    int waveRate() const { return m_waveRate; }
    bool isFFT() const { return m_isFFT; }
    void getWindow(int &kind, double &param) const
    {
        kind = m_windowKind;
        param = m_windowParam;
    }
    int windowKind() const { return m_windowKind; }
    double windowParam() const { return m_windowParam; }
    double phaseTimeOffset() const { return m_phaseTimeOffset; }
    double frq(int i) const { return m_frqs[size_t(i)]; }
    void getFrqs(std::vector<double> &out) const { out = m_frqs; }
    const std::vector<double> &frqs() const { return m_frqs; }
    const std::vector<qint32> &frqFlags() const { return m_frqFlags; }
    std::vector<qint32> &frqFlags() { return m_frqFlags; }
    double maxFrq() const { return m_frqs.empty() ? 0.0 : m_frqs.back(); }
    // The FFT window length in seconds: 1 / bin frequency 1 (0.0 without a bin 1).
    double windowTime() const { return m_numFrqs < 2 ? 0.0 : 1.0 / m_frqs[1]; }
    double timeOfSample(int i) const;
    // Phase code of 2 pi * bin frequency * phase time offset.
    quint8 phaseAdvance(int i) const { return m_phaseAdvance[size_t(i)]; }
    // The bin standing for a frequency; an FFT spectrum never answers the DC bin.
    int getFrqIndex(double frq) const;

    std::vector<CSpecSample> &samples() { return m_samples; }
    const std::vector<CSpecSample> &samples() const { return m_samples; }
    CSpecSample &sample(int i) { return m_samples[size_t(i)]; }
    const CSpecSample &sample(int i) const { return m_samples[size_t(i)]; }

    // ---- bin operations
    // Encodes the first n/2 + 1 values of a forward FFT (1/N scaled, of the
    // windowed signal) into the sample's bins; n < 0 takes the vector's length.
    // With n below the length the top bin is silent (a band-limited spectrum).
    // Deviation codes stay as they are. Any thread (reads only the format).
    void fillFromFFT(CSpecSample &sample, const std::vector<std::complex<double>> &fft, int n = -1) const;
    // The mean of two channels' amplitudes; phase and deviation of the louder
    // channel (right on ties). The output's time is not changed.
    void getMonoSample(const CSpecSample &left, const CSpecSample &right, CSpecSample &out) const;

    // ---- deviations and regrouping (the spectrum computation)
    // Every bin's deviation code from the phase change between consecutive
    // samples, through per-step tables on the phase-difference codes (a
    // CSpecDevTable; bin by bin through the thread's record of a process-wide
    // pool when the tables of all bins would be too large). Any thread.
    void calcFrqDeviations();
    // The same for one bin; rebuildSteps recomputes the time-step table (done for
    // the first bin of a spectrum, reused for the others on the same thread).
    void calcFrqDeviationsOfBin(int bin, bool rebuildSteps);
    // The deviation codes of one sample from it and its successor (from its
    // predecessor for the last sample), computed exactly.
    void calcSampleFrqDeviations(int row);
    // Spreads the amplitudes of a short FFT spectrum's sample onto this long FFT
    // spectrum's bins at their real frequencies (bin frequency + deviation), over
    // 2 h + 1 bins with Gaussian weights; out gets amplitudes and the weighted
    // deviations (withDevs false: only the amplitudes, out's deviation codes are
    // not written; the spectrum computation reads no more). Any thread.
    void regroupRealFrqs(const CWaveSpectrum &shortSpec, const CSpecSample &shortSample, CSpecSample &out,
                         int h, bool withDevs = true) const;

    // ---- resynthesis (peak groups, FFT values, phase correction)
    // The sample's decoded amplitudes (the mean of both channels when second is
    // given) smoothed over 2 h + 1 bins with a triangular kernel; the h bins at
    // either end become 0, the DC bin passes through; equal non-zero neighbours
    // are made to differ by 1e-9 so that a plateau still has a peak.
    void getSmoothedAmpl(const CSpecSample &sample, int h, std::vector<double> &out,
                         const CSpecSample *second = nullptr) const;
    // Splits the bins into groups around the amplitude peaks, each group from one
    // local minimum to the next; per bin the peak of its group and, when asked,
    // the group's first and last bin. Any thread; no allocation once the calling
    // thread has used it with this bin count.
    void splitAmplInGroups(const std::vector<double> &ampl, std::vector<int> &peak, std::vector<int> *first = nullptr,
                           std::vector<int> *last = nullptr) const;
    // The N = 2 (B - 1) values of the forward FFT that the sample encodes: the
    // inverse of fillFromFFT up to the codes' resolution.
    void getFFTValues(const CSpecSample &sample, std::vector<std::complex<double>> &out) const;
    // Replaces the phases of samples first..last by phases propagated from the
    // previous sample (the last one for sample 0: the spectrum is a ring). Mode 1
    // per bin, mode 2 per peak group (phase relations inside a group stay), other
    // modes change nothing. Bins whose mask entry is false keep their phase.
    // Synthesis thread: no allocation once the thread has used it.
    void correctPhases(int first, int last, int mode, int h, const std::vector<bool> *mask = nullptr);
    // Both channels of a stereo pair together: the louder channel's phase is
    // propagated and the other keeps its phase difference to it.
    static void correctStereoPhases(CWaveSpectrum &left, CWaveSpectrum &right, int first, int last, int mode, int h);

    // ---- archive (the ".spec" form)
    // Reads or writes the whole spectrum; withDevs must match between writer and
    // reader. Reports per-sample progress to prot (may be null). Returns false
    // when the user cancelled, and also when a loaded stream is damaged (a count
    // larger than the data, a sample whose bin count differs from the spectrum's,
    // a truncated stream): then the stream's status is not Ok, which tells the
    // two apart. A failed or cancelled load leaves this spectrum unchanged.
    bool serialize(SerArchive &ar, bool withDevs, CBackgrWorkProt *prot);

private:
    static void correctStereoPhasesMasked(CWaveSpectrum &left, CWaveSpectrum &right, int first, int last, int mode,
                                          int h, const std::vector<bool> *mask);
    int previousInRing(int i) const { return i == 0 ? m_numSamples - 1 : i - 1; }
    double ringStep(int i, int p) const;
    bool load(SerArchive &ar, bool withDevs, CBackgrWorkProt *prot);
    bool store(SerArchive &ar, bool withDevs, CBackgrWorkProt *prot);

    qint32 m_numSamples;
    qint32 m_numFrqs;
    double m_specSampleRate;
    std::vector<double> m_frqs;
    std::vector<qint32> m_frqFlags;
    std::vector<quint8> m_phaseAdvance;
    std::vector<CSpecSample> m_samples;
    qint32 m_waveRate;
    bool m_isFFT;
    qint32 m_windowKind;
    double m_windowParam;
    double m_phaseTimeOffset;
};
