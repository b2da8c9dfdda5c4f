/*
 * Condenses overtone profiles into tone entries and moves a whole carpet through an archive.
 * setFromProfiles fills one sample, merging the plain and onset profiles of up to two channels
 * into amplitude codes and one common partial shape; the mix functions later read such an entry as
 * a single amplitude. serialize follows the archive's direction to store or load. The carpet's
 * channel count decides how many channels of each entry are stored, so it must match the profiles
 * the samples were made from.
 */
#include "wave/CToneCarpet.h"

#include "CBackgrWorkProt.h"
#include "SerArchive.h"
#include "ToolsErr.h"
#include "ConstNum.h"
#include "ValueCodeTables.h"

#include <algorithm>
#include <cmath>

bool CToneCarpetEntry::isMono() const
{
    return AMPL_CODE_VALUES[amplCode[1]] < 0.0;
}

quint8 CToneCarpetEntry::mixAmplCode() const
{
    if (isMono())
        return amplCode[0];
    const quint8 c = AMPL_CODE_MEAN[amplCode[0]][amplCode[1]];
    // An entry is made only when some channel is audible, so a mean that comes out as zero is
    // lifted to a positive code.
    return AMPL_CODE_VALUES[c] == 0.0 ? quint8(128) : c;
}

quint8 CToneCarpetEntry::mixOnsetCode() const
{
    if (isMono())
        return onsetCode[0];
    return AMPL_CODE_MEAN[onsetCode[0]][onsetCode[1]];
}

CToneCarpet::CToneCarpet()
    : m_samples(1)
{
}

void CToneCarpet::setNumChan(int channels)
{
    if (channels != 1 && channels != 2)
        ERR("CToneCarpet::setNumChan - Invalid channel count");
    m_channels = channels;
}

void CToneCarpet::setNumSamples(int numSamples)
{
    m_numSamples = std::max(0, numSamples);
    m_samples.resize(m_numSamples);
}

namespace {

// Serves both directions: the archive decides whether the codes are written or read, which is why
// the entry is passed by reference.
void serEntry(SerArchive &ar, CToneCarpetEntry &e, int channels)
{
    for (int c = 0; c < channels; ++c) {
        serBYTE(ar, reinterpret_cast<char &>(e.amplCode[c]));
        serBYTE(ar, reinterpret_cast<char &>(e.onsetCode[c]));
    }
    for (quint8 &h : e.harmonicCodes)
        serBYTE(ar, reinterpret_cast<char &>(h));
    serSHORT(ar, e.toneStep);
}

} // namespace

bool CToneCarpet::serialize(SerArchive &ar, CBackgrWorkProt *prot)
{
    return ar.isStoring() ? store(ar, prot) : load(ar, prot);
}

bool CToneCarpet::store(SerArchive &ar, CBackgrWorkProt *prot)
{
    qint32 channels = m_channels;
    qint32 numSamples = m_numSamples;
    serInt32(ar, channels);
    serInt32(ar, numSamples);
    for (int i = 0; i < m_numSamples; ++i) {
        std::vector<CToneCarpetEntry> &entries = m_samples[size_t(i)].entries;
        qint32 count = qint32(entries.size());
        serInt32(ar, count);
        for (CToneCarpetEntry &e : entries)
            serEntry(ar, e, m_channels);
        // Cancelling here leaves an incomplete stream, since the full sample count has already
        // been written.
        if (!protSetProgress(prot, double(i) / m_numSamples))
            return false;
    }
    return true;
}

bool CToneCarpet::load(SerArchive &ar, CBackgrWorkProt *prot)
{
    qint32 channels = 0;
    serInt32(ar, channels);
    if (!ar.ok())
        return false;
    if (channels != 1 && channels != 2) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    qint32 numSamples = 0;
    // Every sample holds at least its entry count.
    if (!serCount(ar, numSamples, 4))
        return false;
    // Size of one entry in the stream: 20 bytes for mono, 22 for stereo. It lets the count be
    // checked against the data before memory is allocated for it.
    const qint64 entryBytes = 2 * channels + 16 + 2;
    // Filled apart from the members and swapped in at the very end, so each early return simply
    // drops it.
    std::vector<CToneCarpetSample> samples(static_cast<size_t>(numSamples));
    for (int i = 0; i < numSamples; ++i) {
        qint32 count = 0;
        if (!serCount(ar, count, entryBytes))
            return false;
        // New entries are mono until a right channel is read.
        std::vector<CToneCarpetEntry> &entries = samples[size_t(i)].entries;
        entries.resize(size_t(count));
        for (CToneCarpetEntry &e : entries)
            serEntry(ar, e, channels);
        if (!ar.ok())
            return false;
        if (!protSetProgress(prot, double(i) / numSamples))
            return false;
    }
    m_channels = channels;
    m_numSamples = numSamples;
    m_samples.swap(samples);
    return true;
}

namespace {

double rowNorm(const COTProfileRow &r)
{
    double s = 0.0;
    for (int j = 0; j < 16; ++j)
        s += r[j] * r[j];
    return std::sqrt(s);
}

void scaleToUnitNorm(COTProfileRow &r)
{
    const double n = rowNorm(r);
    // A row this weak is replaced by a fresh one, which also keeps a zero norm out of the
    // division.
    if (n <= 1e-4) {
        r = COTProfileRow();
        return;
    }
    for (int j = 0; j < 16; ++j)
        r[j] /= n;
}

} // namespace

// Per tone step, a channel's amplitude is the larger of its plain and onset norms, and its onset
// code comes from the onset norm alone. Steps are visited in ascending order and give at most one
// entry each, which keeps the order the entries promise.
void CToneCarpetSample::setFromProfiles(const COTProfile *const plain[2],
                                        const COTProfile *const onset[2])
{
    if (!plain[0] || !onset[0])
        ERR("CToneCarpetSample::setFromProfiles - No [0] structures specified");
    if ((plain[1] == nullptr) != (onset[1] == nullptr))
        ERR("CToneCarpetSample::setFromProfiles - There must be specified both or no R-channel structures");
    const size_t n = plain[0]->size();
    const int channels = plain[1] ? 2 : 1;
    for (int c = 0; c < channels; ++c)
        if (plain[c]->size() != n || onset[c]->size() != n)
            ERR("CToneCarpetSample::setFromProfiles - Vector length inconsistency");

    const double minAmpl = CUBIC_AMPL_MIN_STEP;
    const quint8 silence = encodeAmplCode(0.0);
    // Collected in the thread's own list and copied once: the sample's list gets
    // exactly its size in one allocation instead of growing entry by entry (a
    // carpet holds millions of entries).
    thread_local std::vector<CToneCarpetEntry> found;
    // The list outlives the call, so it must be emptied first; clear keeps its memory for the
    // thread's next sample.
    found.clear();
    for (size_t i = 0; i < n; ++i) {
        quint8 a[2] = {0, 0};
        quint8 b[2] = {0, 0};
        COTProfileRow shape[2];
        bool present = false;
        for (int c = 0; c < channels; ++c) {
            const COTProfileRow &p = (*plain[c])[i];
            const COTProfileRow &o = (*onset[c])[i];
            const double nP = rowNorm(p);
            const double nO = rowNorm(o);
            const double m = std::max(nP, nO);
            // Most rows are empty: their code is that of 0 without the search.
            a[c] = m == 0.0 ? silence : encodeAmplCode(m);
            b[c] = silence;
            // Tests the decoded code rather than m, so an amplitude too small for a positive code
            // counts as silent.
            if (!(decodeAmplCode(a[c]) > 0.0))
                continue;
            b[c] = encodeAmplCode(nO);
            COTProfileRow src;
            if (nP > minAmpl && nO > minAmpl) {
                // Adds to the onset row as much of the plain row as the plain norm exceeds the
                // onset norm. With nP = 0.5 and nO = 0.3 the plain row is weighted 0.2 / 0.5 =
                // 0.4; when nO is the larger, the weight is 0 and the onset shape stands alone.
                for (int j = 0; j < 16; ++j)
                    src[j] = o[j] + (m - nO) * p[j] / nP;
            } else if (nP > minAmpl) {
                src = p;
            } else {
                src = o;
            }
            scaleToUnitNorm(src);
            shape[c] = src;
            present = true;
        }
        if (!present)
            continue;

        CToneCarpetEntry e;
        // The row index is the tone step itself, so the profiles must not have more rows than a
        // qint16 can number.
        e.toneStep = qint16(i);
        COTProfileRow h;
        if (channels == 1) {
            e.amplCode[0] = a[0];
            e.onsetCode[0] = b[0];
            h = shape[0];
        } else {
            for (int c = 0; c < 2; ++c) {
                // A silent channel beside an audible one carries the code of 0.0 and not code 0,
                // so the entry still counts as stereo.
                e.amplCode[c] = a[c];
                e.onsetCode[c] = b[c];
            }
            const double w0 = decodeAmplCode(a[0]);
            const double w1 = decodeAmplCode(a[1]);
            // Each unit shape is weighted by its channel's amplitude: at 0.6 and 0.2 the left
            // shape counts three times as much as the right.
            for (int j = 0; j < 16; ++j)
                h[j] = shape[0][j] * w0 + shape[1][j] * w1;
            scaleToUnitNorm(h);
        }
        for (int j = 0; j < 16; ++j)
            e.harmonicCodes[j] = h[j] == 0.0 ? silence : encodeAmplCode(h[j]);
        found.push_back(e);
    }
    entries.assign(found.begin(), found.end());
}
