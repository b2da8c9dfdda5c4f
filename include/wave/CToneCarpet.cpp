#include "wave/CToneCarpet.h"

#include "CBackgrWorkProt.h"
#include "SerArchive.h"
#include "ToolsErr.h"
#include "ValueCodeTables.h"

#include <algorithm>

bool CToneCarpetEntry::isMono() const
{
    return AMPL_CODE_VALUES[amplCode[1]] < 0.0;
}

quint8 CToneCarpetEntry::mixAmplCode() const
{
    if (isMono())
        return amplCode[0];
    const quint8 c = AMPL_CODE_MEAN[amplCode[0]][amplCode[1]];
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
    const qint64 entryBytes = 2 * channels + 16 + 2;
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
