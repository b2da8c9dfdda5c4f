#include "wave/CToneCarpet.h"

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
