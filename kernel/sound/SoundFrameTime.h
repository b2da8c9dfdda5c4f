#pragma once
// The one conversion between spectrum frames and seconds of the audio clock.
//
// A frame is the start of its analysis window, but what a frame stands for is
// heard where the window's energy lies: a tone whose frame is f starts to
// sound half a window after f's start (46 ms for a 4096-sample window at
// 44.1 kHz). Wherever a frame time meets what the listener hears - the notes
// played with the recording, the metronome clicks at the beats, the note
// reports, beat tapping, a view drawing a tone under the play cursor - the
// frame is converted at the centre of its window, in both directions, through
// this class and nowhere else. The stored frames, the project file and the
// beat table's rhythm times stay as they are; only the meeting point moves.
//
// The resynthesis is the one exception and also lives here: it rebuilds the
// recording from overlapping windows, each laid at the place of its own start,
// so the frame it plays at a moment of the recording is the frame whose window
// starts there (resynthFrameAt / resynthFrameToSec). Its frames are not events
// heard at a moment, but slices of the recording put back where they came from.
//
// A value; any thread.

class RecogDoc;

class SoundFrameTime
{
public:
    // secPerFrame: seconds from one frame's start to the next; windowSec: the
    // analysis window's length; frameCount: frames of the document (indices
    // are clamped to 0..frameCount - 1).
    SoundFrameTime(double secPerFrame, double windowSec, int frameCount);
    // The document's frame grid and the window of its first spectrum.
    static SoundFrameTime ofDoc(const RecogDoc &doc);

    // Seconds at which frame f (may be fractional) is heard: its window's centre.
    double frameToSec(double frame) const { return frame * m_secPerFrame + centreSec(); }
    // The inverse: the (fractional) frame heard at sec.
    double secToFrame(double sec) const;
    // The nearest frame heard at sec, within the document's frames.
    int secToFrameIndex(double sec) const;

    // The resynthesis' frame at sec: the frame whose window starts there,
    // within the document's frames; and back.
    int resynthFrameAt(double sec) const;
    double resynthFrameToSec(double frame) const { return frame * m_secPerFrame; }

    // Half the analysis window: how much later a frame is heard than it starts.
    double centreSec() const { return 0.5 * m_windowSec; }
    double secPerFrame() const { return m_secPerFrame; }

private:
    int clampIndex(double frame) const;

    double m_secPerFrame;
    double m_windowSec;
    int m_frameCount;
};
