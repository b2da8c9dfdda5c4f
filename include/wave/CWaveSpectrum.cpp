/*
 * Keeps a spectrum's format, its coded bins and its archive form consistent with each other.
 * Whatever changes the bin count, the bin frequencies or the phase time offset also rebuilds
 * m_phaseAdvance. fillFromFFT subtracts that advance from the phases above bin 0, so that they
 * refer to the phase reference point instead of the window start. The format therefore has to be
 * complete before samples are filled. store and load walk the same field order, and load works on
 * a separate object until all of it has been read.
 */
#include "wave/CWaveSpectrum.h"

#include <algorithm>
#include <cmath>

#include "CBackgrWorkProt.h"
#include "Rounding.h"
#include "SerArchive.h"
#include "ToolsErr.h"
#include "ValueCodeTables.h"
#include "wave/PhaseCodeOfVector.h"

CWaveSpectrum::CWaveSpectrum()
    : m_numSamples(0),
      m_numFrqs(0),
      m_specSampleRate(100.0),
      m_waveRate(10000),
      m_isFFT(false),
      m_windowKind(0),
      m_windowParam(0.0),
      m_phaseTimeOffset(0.0)
{
    // setSize already computes phase advances from m_phaseTimeOffset, so the initialisers above
    // have to come first. It leaves the frequencies at 0, hence the second update below.
    setSize(200, 500);
    for (int i = 0; i < m_numFrqs; ++i)
        m_frqs[size_t(i)] = 10.0 * i;
    updatePhaseAdvance(-1);
}

void CWaveSpectrum::setSize(int numSamples, int numFrqs)
{
    m_numSamples = qMax(0, numSamples);
    m_numFrqs = qMax(0, numFrqs);
    m_samples.resize(size_t(m_numSamples));
    for (CSpecSample &s : m_samples)
        s.setNumFrqs(m_numFrqs);
    m_frqs.resize(size_t(m_numFrqs), 0.0);
    m_frqFlags.resize(size_t(m_numFrqs), 1);
    updatePhaseAdvance(-1);
}

void CWaveSpectrum::setSizeUnfilled(int numSamples, int numFrqs)
{
    m_numSamples = qMax(0, numSamples);
    m_numFrqs = qMax(0, numFrqs);
    // Replacing the samples also drops their old times, so setSampleTimes has to run after this
    // call, not before.
    m_samples.assign(size_t(m_numSamples), CSpecSample(0));
    m_frqs.resize(size_t(m_numFrqs), 0.0);
    m_frqFlags.resize(size_t(m_numFrqs), 1);
    updatePhaseAdvance(-1);
}

void CWaveSpectrum::setNumFrqs(int numFrqs)
{
    setSize(m_numSamples, numFrqs);
}

void CWaveSpectrum::setNumSamples(int numSamples)
{
    setSize(numSamples, m_numFrqs);
}

void CWaveSpectrum::setFrqsFFT(int waveRate, int fftSize)
{
    // Bin 1 gets exactly this width, which windowTime and the FFT branch of getFrqIndex rely on.
    // The FFT flag is not touched here; setIsFFT sets it.
    const double width = double(waveRate) / fftSize;
    for (int i = 0; i < m_numFrqs; ++i)
        m_frqs[size_t(i)] = width * i;
    updatePhaseAdvance(-1);
}

void CWaveSpectrum::setFrqs(const std::vector<double> &frqs)
{
    if (int(frqs.size()) != m_numFrqs)
        ERR("CWaveSpectrum::setFrqs - Invalid vector size");
    m_frqs = frqs;
    updatePhaseAdvance(-1);
}

void CWaveSpectrum::setPhaseTimeOffset(double sec)
{
    m_phaseTimeOffset = sec;
    updatePhaseAdvance(-1);
}

void CWaveSpectrum::updatePhaseAdvance(int i)
{
    if (i < 0) {
        m_phaseAdvance.resize(size_t(m_numFrqs));
        for (int k = 0; k < m_numFrqs; ++k)
            updatePhaseAdvance(k);
        return;
    }
    // A bin at 100 Hz with an offset of 0.0025 s advances by a quarter turn, so the code of pi / 2
    // is stored.
    m_phaseAdvance[size_t(i)] = encodePhaseCode(2.0 * M_PI * m_frqs[size_t(i)] * m_phaseTimeOffset);
}

void CWaveSpectrum::setSampleTimes(int first, int last)
{
    if (last < 0 || last >= m_numSamples)
        last = m_numSamples - 1;
    const double step = 1.0 / m_specSampleRate;
    // At 300 spectrum samples per second and a wave rate of 10000, sample 1 falls on wave sample
    // 33.33, is rounded to 33 and gets the time 0.0033 s.
    for (int i = qMax(0, first); i <= last; ++i)
        m_samples[size_t(i)].time = double(roundHalfAway64(m_waveRate * (step * i))) / m_waveRate;
}

void CWaveSpectrum::copyFormat(const CWaveSpectrum &other)
{
    // Sizes the samples' bins along with the vectors; the advances computed here still use the old
    // offset, so they are rebuilt once all fields are copied.
    setNumFrqs(other.m_numFrqs);
    m_frqs = other.m_frqs;
    m_frqFlags = other.m_frqFlags;
    m_specSampleRate = other.m_specSampleRate;
    m_waveRate = other.m_waveRate;
    m_isFFT = other.m_isFFT;
    m_windowKind = other.m_windowKind;
    m_windowParam = other.m_windowParam;
    m_phaseTimeOffset = other.m_phaseTimeOffset;
    updatePhaseAdvance(-1);
}

double CWaveSpectrum::timeOfSample(int i) const
{
    // A negative time marks a sample without a time of its own; it gets the nominal time from its
    // index.
    const double t = m_samples[size_t(i)].time;
    return t >= 0.0 ? t : (1.0 / m_specSampleRate) * i;
}

int CWaveSpectrum::getFrqIndex(double frq) const
{
    if (m_numFrqs < 2)
        return 0;
    if (m_isFFT) {
        // Clamped in double first, so a huge or NaN frequency cannot overflow.
        double k = std::round(frq / m_frqs[1]);
        // Written as a negated comparison so that NaN, which fails every comparison, also ends at
        // the top bin.
        if (!(k <= m_numFrqs - 1))
            k = m_numFrqs - 1;
        if (k < 1)
            k = 1;
        return int(k);
    }
    int i = 0;
    // Finds the first bin at or above the frequency, which needs ascending bin frequencies. Bins
    // at 0 Hz are passed over.
    while (i < m_numFrqs && !(m_frqs[size_t(i)] != 0.0 && m_frqs[size_t(i)] >= frq))
        ++i;
    if (i == m_numFrqs)
        return m_numFrqs - 1;
    if (i == 0)
        return 0;
    if (m_frqs[size_t(i - 1)] == 0.0)
        return i;
    // Picks the nearer neighbour, the upper one on a tie: with bins at 10 and 20 Hz, 14 gives the
    // 10 Hz bin and 15 the 20 Hz bin.
    return (m_frqs[size_t(i)] - frq > frq - m_frqs[size_t(i - 1)]) ? i - 1 : i;
}

void CWaveSpectrum::fillFromFFT(CSpecSample &sample, const std::vector<std::complex<double>> &fft, int n) const
{
    const int len = int(fft.size());
    if (n < 0)
        n = len;
    const int top = n / 2;
    // The sample must already have n/2 + 1 bins, because the loops below write through a raw
    // pointer and never resize it.
    if (n < 2 || n > len || sample.numFrqs() != top + 1 || top + 1 > int(m_phaseAdvance.size()))
        ERR("CWaveSpectrum::fillFromFFT - Invalid sample size");
    CSpecBin *bins = sample.bins.data();
    // The DC value has no mirror image in the upper half of the FFT, so it is not doubled, and it
    // gets a fixed phase code.
    bins[0].ampl = encodeAmplCode(fft[0].real());
    bins[0].phase = 127;
    // The angles' codes a block at a time, so that they run on the vector unit.
    quint8 codes[256];
    // With top = 512 the blocks cover bins 1 to 256 and 257 to 511; the top bin is handled
    // separately below.
    for (int k0 = 1; k0 < top; k0 += 256) {
        const int count = std::min(256, top - k0);
        encodePhaseCodesOfFFTValues(fft.data() + k0, count, codes);
        for (int j = 0; j < count; ++j) {
            const int k = k0 + j;
            const std::complex<double> &x = fft[size_t(k)];
            // The plain modulus: hypot's overflow guard is slow and not needed for
            // values of at most a few units.
            bins[k].ampl = encodeAmplCode(2.0 * std::sqrt(x.real() * x.real() + x.imag() * x.imag()));
            // The table yields first index minus second, so the advance is taken off in code units
            // without decoding.
            bins[k].phase = PHASE_CODE_DIFF[codes[j]][m_phaseAdvance[size_t(k)]];
        }
    }
    double angle = -M_PI / 2;
    if (n == len) {
        const double re = fft[size_t(top)].real();
        bins[top].ampl = encodeAmplCode(std::fabs(re));
        // The top value of a full-length FFT is real, so only two angles half a turn apart can
        // occur, chosen by its sign.
        angle = re > 0 ? -M_PI / 2 : M_PI / 2;
    } else {
        bins[top].ampl = 127;
    }
    bins[top].phase = PHASE_CODE_DIFF[encodePhaseCode(angle)][m_phaseAdvance[size_t(top)]];
}

void CWaveSpectrum::getMonoSample(const CSpecSample &left, const CSpecSample &right, CSpecSample &out) const
{
    if (left.numFrqs() != m_numFrqs || right.numFrqs() != m_numFrqs)
        ERR("CWaveSpectrum::getMonoSample - Invalid src-sample-sizes");
    out.setNumFrqs(m_numFrqs);
    for (int i = 0; i < m_numFrqs; ++i) {
        const CSpecBin &l = left.bins[size_t(i)];
        const CSpecBin &r = right.bins[size_t(i)];
        CSpecBin &o = out.bins[size_t(i)];
        const double la = decodeAmplCode(l.ampl);
        const double ra = decodeAmplCode(r.ampl);
        // Averages amplitudes, not waveforms: 0.4 and 0.2 give about 0.3 even when the channels
        // are in opposite phase.
        o.ampl = encodeAmplCode((la + ra) * 0.5);
        if (m_frqs[size_t(i)] == 0.0) {
            o.phase = 127;
            o.dev = 32767;
        } else {
            const CSpecBin &src = la > ra ? l : r;
            o.phase = src.phase;
            o.dev = src.dev;
        }
    }
}

// ---- archive

namespace {

void serBin(SerArchive &ar, CSpecBin &b, bool withDevs)
{
    // The byte passes through a char in both directions; when storing, the bin simply gets its own
    // value back.
    char c = char(b.ampl);
    serBYTE(ar, c);
    b.ampl = quint8(c);
    c = char(b.phase);
    serBYTE(ar, c);
    b.phase = quint8(c);
    if (withDevs)
        serUShort(ar, b.dev);
}

// Reports sample i of n; false = cancelled.
bool reportSample(CBackgrWorkProt *prot, int i, int n)
{
    return !prot || prot->setProgress(double(i) / n);
}

void markDamaged(SerArchive &ar)
{
    // A bad status is what lets the caller tell damaged data from a cancelled load, as both return
    // false.
    ar.stream->setStatus(QDataStream::ReadCorruptData);
}

} // namespace

bool CWaveSpectrum::serialize(SerArchive &ar, bool withDevs, CBackgrWorkProt *prot)
{
    return ar.isStoring() ? store(ar, withDevs, prot) : load(ar, withDevs, prot);
}

bool CWaveSpectrum::store(SerArchive &ar, bool withDevs, CBackgrWorkProt *prot)
{
    // The field order is the file format, and load must read it identically. The phase advances
    // are left out because they follow from the frequencies and the offset.
    serInt32O(ar, m_numSamples);
    serInt32O(ar, m_numFrqs);
    serDouble(ar, m_specSampleRate);
    for (double &f : m_frqs)
        serDouble(ar, f);
    for (qint32 &f : m_frqFlags)
        serInt32(ar, f);
    for (int i = 0; i < m_numSamples; ++i) {
        CSpecSample &s = m_samples[size_t(i)];
        serInt32O(ar, s.numFrqs());
        for (CSpecBin &b : s.bins)
            serBin(ar, b, withDevs);
        serDouble(ar, s.time);
        if (!reportSample(prot, i, m_numSamples))
            return false;
    }
    serInt32(ar, m_waveRate);
    serBoolInt32(ar, m_isFFT);
    serInt32(ar, m_windowKind);
    serDouble(ar, m_windowParam);
    serDouble(ar, m_phaseTimeOffset);
    return true;
}

// Reads into a fresh spectrum and takes it over only when everything was read,
// checking every count against the bytes that are really there before it sizes
// anything: a sample's stored bin count must be the spectrum's, since every user
// indexes bins 0..B-1.
bool CWaveSpectrum::load(SerArchive &ar, bool withDevs, CBackgrWorkProt *prot)
{
    const qint64 binBytes = withDevs ? 4 : 2;
    const qint64 sampleHeadBytes = 4 + 8; // bin count and time
    qint32 numSamples = 0;
    qint32 numFrqs = 0;
    if (!serCount(ar, numSamples, sampleHeadBytes))
        return false;
    // Each bin costs 12 bytes for frequency and flag plus its record in every sample: 100 samples
    // with deviations need 12 + 400 = 412 bytes per bin.
    if (!serCount(ar, numFrqs, 8 + 4 + numSamples * binBytes))
        return false;
    CWaveSpectrum in;
    serDouble(ar, in.m_specSampleRate);
    in.m_numFrqs = numFrqs;
    in.m_frqs.resize(size_t(numFrqs));
    in.m_frqFlags.resize(size_t(numFrqs));
    for (double &f : in.m_frqs)
        serDouble(ar, f);
    for (qint32 &f : in.m_frqFlags)
        serInt32(ar, f);
    if (!ar.ok())
        return false;
    const qint64 sampleBytes = sampleHeadBytes + qint64(numFrqs) * binBytes;
    QIODevice *dev = ar.stream->device();
    // Dividing the available bytes avoids overflow in a product of two stored counts. With 500
    // bins and deviations a sample takes 12 + 2000 = 2012 bytes.
    if (!dev || qint64(numSamples) > dev->bytesAvailable() / sampleBytes) {
        ar.stream->setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    in.m_numSamples = numSamples;
    in.m_samples.assign(size_t(numSamples), CSpecSample(numFrqs));
    for (int i = 0; i < numSamples; ++i) {
        CSpecSample &s = in.m_samples[size_t(i)];
        qint32 b = 0;
        serInt32(ar, b);
        if (b != numFrqs) {
            markDamaged(ar);
            return false;
        }
        for (CSpecBin &bin : s.bins)
            serBin(ar, bin, withDevs);
        serDouble(ar, s.time);
        // Checked per sample, so a truncated stream stops at once instead of running through the
        // remaining samples.
        if (!ar.ok())
            return false;
        if (!reportSample(prot, i, numSamples))
            return false;
    }
    serInt32(ar, in.m_waveRate);
    serBoolInt32(ar, in.m_isFFT);
    serInt32(ar, in.m_windowKind);
    serDouble(ar, in.m_windowParam);
    serDouble(ar, in.m_phaseTimeOffset);
    if (!ar.ok())
        return false;
    // Must come after the frequencies and the offset are read, and before the move hands the
    // finished spectrum over.
    in.updatePhaseAdvance(-1);
    *this = std::move(in);
    return true;
}
