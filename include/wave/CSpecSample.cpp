/*
 * Resets, copies and scales the value codes of a spectrum sample's bins and leaves its time
 * untouched.
 */
#include "wave/CSpecSample.h"

#include "ToolsErr.h"
#include "ValueCodeTables.h"

void CSpecSample::resetBins(bool ampl, bool phase, bool dev)
{
    for (CSpecBin &b : bins) {
        if (ampl)
            b.ampl = 127;
        if (phase)
            b.phase = 127;
        if (dev)
            b.dev = 32767;
    }
}

void CSpecSample::copyFrom(const CSpecSample &other)
{
    if (other.bins.size() != bins.size())
        ERR("CSpecSample::copyFrom - Invalid sizes");
    bins = other.bins;
}

void CSpecSample::scaleAmpl(double factor)
{
    // The factor applies to the decoded amplitude, and each call rounds to a code again.
    for (CSpecBin &b : bins)
        b.ampl = encodeAmplCode(decodeAmplCode(b.ampl) * factor);
}
