#pragma once
// A tone recogniser bound to a test spectrum and an empty carpet of its length.
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneRecog.h"

#include <memory>

struct BoundRecog
{
    std::unique_ptr<CWaveSpectrum> spec;
    CToneCarpet carpet;
    ToneRecog recog;
};

// Null when there is no spectrum.
inline std::unique_ptr<BoundRecog> bindRecog(std::unique_ptr<CWaveSpectrum> spec, double stdPitchFrq = 440.0)
{
    if (!spec)
        return nullptr;
    auto b = std::make_unique<BoundRecog>();
    b->spec = std::move(spec);
    b->carpet.setNumSamples(b->spec->numSamples());
    b->recog.init(b->spec.get(), nullptr, &b->carpet, 21, 108, stdPitchFrq);
    return b;
}
