/*
 * Turns seconds into frame numbers, with or without the half-window shift; both index lookups end
 * in the same rounding and clamping step, and a frame step of zero gives frame 0 instead of a
 * division by zero.
 */
#include "kernel/sound/SoundFrameTime.h"

#include <algorithm>

#include "Rounding.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "wave/CWaveSpectrum.h"

SoundFrameTime::SoundFrameTime(double secPerFrame, double windowSec, int frameCount)
    : m_secPerFrame(secPerFrame > 0.0 ? secPerFrame : 0.0)
    , m_windowSec(windowSec > 0.0 ? windowSec : 0.0)
    , m_frameCount(std::max(frameCount, 0))
{
}

SoundFrameTime SoundFrameTime::ofDoc(const RecogDoc &doc)
{
    const int frames = doc.frameCount();
    const double secPerFrame = frames > 0 ? doc.duration() / frames : 0.0;
    const CWaveSpectrum *spec = doc.spectrum(0);
    return SoundFrameTime(secPerFrame, spec ? spec->windowTime() : 0.0, frames);
}

double SoundFrameTime::secToFrame(double sec) const
{
    return m_secPerFrame > 0.0 ? (sec - centreSec()) / m_secPerFrame : 0.0;
}

int SoundFrameTime::clampIndex(double frame) const
{
    // The inner max keeps the upper bound at 0 for an empty document, because std::clamp needs its
    // low end not above its high end.
    return std::clamp(roundHalfUpSat(frame), 0, std::max(m_frameCount - 1, 0));
}

int SoundFrameTime::secToFrameIndex(double sec) const
{
    return clampIndex(secToFrame(sec));
}

int SoundFrameTime::resynthFrameAt(double sec) const
{
    return clampIndex(m_secPerFrame > 0.0 ? sec / m_secPerFrame : 0.0);
}
