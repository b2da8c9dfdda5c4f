#pragma once
// Recordings whose notes are known: a note list becomes a Standard MIDI File,
// FluidSynth renders it with a General MIDI sound font, and the note measure
// scores a recognised note list against the list that was played.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <iosfwd>

namespace testing {
namespace marisco {

// One played note. Times in seconds from the start of the piece.
struct RenderNote
{
    int pitch = 60;
    double onsetSec = 0.0;
    double durSec = 0.5;
    int velocity = 90;
    // General MIDI program, 0-based (0 piano, 40 violin, 73 flute).
    int program = 0;
    // 0..15; 9 is the GM drum channel.
    int channel = 0;
};

// Ticks per quarter and tempo of the files written here; at 120 quarters per
// minute a second is 960 ticks, so onsets land within half a millisecond.
constexpr int SMF_TICKS_PER_QUARTER = 480;
constexpr double SMF_QUARTERS_PER_MIN = 120.0;

// A format-0 Standard MIDI File: the tempo, one program change per used channel
// (in channel order, the program of the channel's first note), then the notes.
// At one tick a note's end comes before a note's start, so a repeated pitch is
// struck again. Empty with *error for a value outside MIDI's ranges, a negative
// onset or a duration that rounds to no tick.
QByteArray makeMidiFile(const QVector<RenderNote> &notes, QString *error = nullptr);

// Writes the MIDI file; false with *error.
bool writeMidiFile(const QString &path, const QVector<RenderNote> &notes, QString *error = nullptr);

// The FluidR3 General MIDI sound font that the set-up installs.
QString generalMidiSoundFont();

// True when FluidSynth and the sound font are there.
bool haveMidiRenderer();

// Renders a MIDI file to a 44100 Hz stereo WAVE file with reverb and chorus off.
bool renderMidi(const QString &midPath, const QString &wavPath, double gain = 0.5,
                QString *error = nullptr);

// Writes the notes as wavPath with ".mid" in place of its suffix and renders
// them to wavPath.
bool renderNotes(const QVector<RenderNote> &notes, const QString &wavPath, double gain = 0.5,
                 QString *error = nullptr);

// One note as the note measure sees it: its onset and its pitch as a frequency,
// so that a recogniser's standard pitch counts too.
struct ScoredNote
{
    double onsetSec = 0.0;
    double freqHz = 440.0;
};

// Frequency of a MIDI pitch at a standard pitch (A4 = 69).
double midiPitchHz(double pitch, double stdPitchHz = 440.0);

QVector<ScoredNote> scoredNotes(const QVector<RenderNote> &notes);

struct NoteScore
{
    int numRef = 0;
    int numEst = 0;
    int matched = 0;
    double precision = 0.0;
    double recall = 0.0;
    double f1 = 0.0;
};

std::ostream &operator<<(std::ostream &os, const NoteScore &s);

// The usual onset-and-pitch note measure: estimated and reference notes are
// matched one to one (a maximum matching) where the onsets lie within
// onsetTolSec and the pitches within pitchTolCents, both bounds included;
// shiftSec is added to every estimated onset first. Precision, recall and F1 are
// 0 where their denominators are.
NoteScore scoreNotes(const QVector<ScoredNote> &ref, const QVector<ScoredNote> &est, double shiftSec = 0.0,
                     double onsetTolSec = 0.05, double pitchTolCents = 50.0);

} // namespace marisco
} // namespace testing
