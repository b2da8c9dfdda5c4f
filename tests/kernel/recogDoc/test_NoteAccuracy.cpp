// Note recognition on real tones: plucked notes made with sox and pieces
// rendered with FluidSynth go through the whole analysis of a new project, and
// the tones of every voice are compared with the notes that were played.
//
// The floors asserted here are loose on purpose (a sound recogniser clears them
// with margin); the exact figures are printed for the record.
#include "kernel/recogDoc/VoicePresetTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "DocTestSupport.h"
#include "NewProject.h"
#include "RenderSupport.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// Names the instances of a case table after their cases.
const auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Frame times are window starts: a sharp onset shows first in the frame whose
// 0.1 s window has it in the middle, half a window before the onset.
const double HALF_WINDOW_SEC = 0.05;

struct FoundTone
{
    int voice;
    int pitch;
    double startSec;
    double endSec;
};

std::vector<FoundTone> foundTones(const RecogDoc &doc)
{
    std::vector<FoundTone> out;
    for (int v = 0; v < doc.toneTable().voiceCount(); ++v)
        for (const RecogTone &t : doc.toneTable().tones(v))
            out.push_back({v, t.pitch, doc.frameToTime(t.startFrame), doc.frameToTime(t.endFrame)});
    std::sort(out.begin(), out.end(), [](const FoundTone &a, const FoundTone &b) {
        return a.startSec != b.startSec ? a.startSec < b.startSec : a.pitch < b.pitch;
    });
    return out;
}

QVector<ScoredNote> estimatedNotes(const RecogDoc &doc)
{
    QVector<ScoredNote> out;
    for (const FoundTone &t : foundTones(doc))
        out.append({t.startSec, midiPitchHz(t.pitch, doc.stdPitchFrq())});
    return out;
}

std::string describe(const RecogDoc &doc)
{
    std::ostringstream os;
    const QVector<BeatTabBeat> &beats = doc.beatTab().beats();
    os << "standard pitch " << doc.stdPitchFrq() << " Hz, first beat " << doc.frameToTime(doc.beatTab().firstBeatTick())
       << " s (" << beats.size() << " beats";
    if (beats.size() >= 2)
        os << ", last " << doc.frameToTime(beats.last().tick);
    os << "); tones (voice pitch start-end):";
    for (const FoundTone &t : foundTones(doc))
        os << "  [" << t.voice << " " << t.pitch << " " << t.startSec << "-" << t.endSec << "]";
    return os.str();
}

// Runs the analysis of a new project with the voices of the preset.
void analyse(const QString &wav, std::unique_ptr<RecogDoc> &doc, int preset = VOICE_PRESET_DEFAULT)
{
    QString error;
    doc = newProject(wav, &error, CMusicTime(4, 4), preset);
    ASSERT_TRUE(doc) << error.toStdString();
}

// Four plucked E3 at the melody's pace, so that the beats are running when the
// notes under test begin.
const QStringList LEAD_IN{"E3", "E3", "E3", "E3"};
const double PLUCK_SEC = 0.5;

TEST(NoteAccuracy, PluckedMelodyGivesItsPitchesNearTheirOnsets)
{
    const QString dir = makeTempDir("notes-melody");
    const QStringList melody{"C4", "D4", "E4", "F4", "G4"};
    const QString wav = pluckedSequence(dir, "melody", LEAD_IN + melody, PLUCK_SEC);
    ASSERT_FALSE(wav.isEmpty());
    std::unique_ptr<RecogDoc> doc;
    analyse(wav, doc);
    if (HasFatalFailure())
        return;
    std::cout << "plucked melody: " << describe(*doc) << "\n";

    const std::vector<FoundTone> tones = foundTones(*doc);
    const int pitches[] = {60, 62, 64, 65, 67};
    for (int i = 0; i < 5; ++i) {
        const double onsetSec = (LEAD_IN.size() + i) * PLUCK_SEC;
        // Either voice may hold it: the two ranges of the preset share C4.
        const auto hit = std::find_if(tones.begin(), tones.end(), [&](const FoundTone &t) {
            return t.pitch == pitches[i] && std::fabs(t.startSec - onsetSec) <= 0.1;
        });
        EXPECT_NE(hit, tones.end()) << melody[i].toStdString() << " at " << onsetSec << " s";
        if (hit != tones.end())
            std::cout << "  " << melody[i].toStdString() << " played " << onsetSec << " s, found " << hit->startSec
                      << " s in voice " << hit->voice << "\n";
    }
    // The first beat lies within the lead-in, so no melody tone is lost to it.
    EXPECT_LT(doc->frameToTime(doc->beatTab().firstBeatTick()), LEAD_IN.size() * PLUCK_SEC);
}

TEST(NoteAccuracy, HeldTriadStartsTogether)
{
    const QString dir = makeTempDir("notes-triad");
    const QString lead = pluckedSequence(dir, "lead", LEAD_IN, PLUCK_SEC);
    ASSERT_FALSE(lead.isEmpty());
    const QString chord = dir + "/chord.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", chord, "synth", "1.5", "pluck", "C4",
                                "pluck", "E4", "pluck", "G4", "remix", "-", "gain", "-n", "-3"}));
    const QString wav = dir + "/triad.wav";
    ASSERT_TRUE(runTool("sox", {lead, chord, wav}));
    std::unique_ptr<RecogDoc> doc;
    analyse(wav, doc);
    if (HasFatalFailure())
        return;
    std::cout << "held triad: " << describe(*doc) << "\n";

    const double onsetSec = LEAD_IN.size() * PLUCK_SEC;
    const std::vector<FoundTone> tones = foundTones(*doc);
    std::vector<double> starts;
    for (int pitch : {60, 64, 67}) {
        const auto hit = std::find_if(tones.begin(), tones.end(), [&](const FoundTone &t) {
            return t.pitch == pitch && std::fabs(t.startSec - onsetSec) <= 0.1;
        });
        EXPECT_NE(hit, tones.end()) << "pitch " << pitch;
        if (hit != tones.end())
            starts.push_back(hit->startSec);
    }
    if (starts.size() == 3) {
        EXPECT_LE(*std::max_element(starts.begin(), starts.end()) - *std::min_element(starts.begin(), starts.end()),
                  0.03);
    }
    int extra = 0;
    for (const FoundTone &t : tones)
        if (t.startSec > onsetSec - 0.2 && t.pitch != 60 && t.pitch != 64 && t.pitch != 67)
            ++extra;
    std::cout << "  extra tones during the triad: " << extra << "\n";
}

// -- rendered pieces

struct Piece
{
    const char *name;
    // Quarter notes per minute of the piece's own pulse.
    double bpm;
    int preset;
    // Loose floors of F1, plainly and with onsets moved by half a window.
    double minF1;
    double minF1Shifted;
    QVector<RenderNote> (*notes)(double beatSec);
};

void PrintTo(const Piece &p, std::ostream *os)
{
    *os << p.name;
}

// Silence before the first note. The start and the tempi put the onsets at
// assorted places between spectrum frames, as in a real recording, rather than
// on the 10 ms grid.
const double START_SEC = 0.537;

QVector<RenderNote> scale(double beatSec)
{
    QVector<RenderNote> out;
    const int steps[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i)
        out.append({steps[i], START_SEC + i * beatSec, 0.9 * beatSec, 90, 0, 0});
    return out;
}

QVector<RenderNote> melodyWithAccompaniment(double beatSec)
{
    QVector<RenderNote> out;
    // Right hand: E5 D5 C5 D5 | E5 E5 E5 -, quarters.
    const int melody[] = {76, 74, 72, 74, 76, 76, 76};
    for (int i = 0; i < 7; ++i)
        out.append({melody[i], START_SEC + i * beatSec, (i == 6 ? 1.9 : 0.9) * beatSec, 96, 0, 0});
    // Left hand: C3-G3 in half notes, then G2-G3 and C3-G3.
    const int bass[][2] = {{48, 55}, {43, 55}, {48, 55}, {48, 55}};
    for (int i = 0; i < 4; ++i)
        for (int p : bass[i])
            out.append({p, START_SEC + 2 * i * beatSec, 1.9 * beatSec, 70, 0, 0});
    return out;
}

QVector<RenderNote> chords(double beatSec)
{
    QVector<RenderNote> out;
    // C, F, G7 without fifth, C: half notes in the middle of the keyboard.
    const QVector<QVector<int>> progression{{60, 64, 67}, {60, 65, 69}, {59, 62, 65, 67}, {60, 64, 67}};
    for (int i = 0; i < progression.size(); ++i)
        for (int p : progression[i])
            out.append({p, START_SEC + 2 * i * beatSec, 1.9 * beatSec, 90, 0, 0});
    return out;
}

QVector<RenderNote> fluteMelody(double beatSec)
{
    QVector<RenderNote> out;
    // G5 A5 B5 G5 | D6 - B5 -, legato.
    const int pitches[] = {79, 81, 83, 79, 86, 83};
    const double beats[] = {1, 1, 1, 1, 2, 2};
    double t = START_SEC;
    for (int i = 0; i < 6; ++i) {
        out.append({pitches[i], t, 0.95 * beats[i] * beatSec, 100, 73, 0});
        t += beats[i] * beatSec;
    }
    return out;
}

// "Einstimmig": one voice over the whole range, for a melody instrument.
const int PRESET_SINGLE_VOICE = 10;

class RenderedPiece : public ::testing::TestWithParam<Piece>
{
};

TEST_P(RenderedPiece, NoteMeasure)
{
    if (!haveMidiRenderer())
        GTEST_SKIP() << "fluidsynth or the FluidR3 sound font missing";
    const Piece &piece = GetParam();
    const QVector<RenderNote> played = piece.notes(60.0 / piece.bpm);
    const QString wav = makeTempDir("notes-rendered") + "/" + piece.name + ".wav";
    QString error;
    ASSERT_TRUE(renderNotes(played, wav, 0.5, &error)) << error.toStdString();
    std::unique_ptr<RecogDoc> doc;
    analyse(wav, doc, piece.preset);
    if (HasFatalFailure())
        return;

    const QVector<ScoredNote> ref = scoredNotes(played), est = estimatedNotes(*doc);
    const NoteScore plain = scoreNotes(ref, est);
    const NoteScore shifted = scoreNotes(ref, est, HALF_WINDOW_SEC);
    std::cout << piece.name << ": plain " << plain << "; shifted by " << HALF_WINDOW_SEC << " s " << shifted << "\n  "
              << describe(*doc) << "\n";
    EXPECT_GE(plain.f1, piece.minF1);
    EXPECT_GE(shifted.f1, piece.minF1Shifted);
}

// A piano's sharp attack is found half a window early, so the plain measure
// depends on where the onsets fall between frames; moved by half a window they
// come out near their notes. A flute's slow attack is found later.
INSTANTIATE_TEST_SUITE_P(
    NoteAccuracy, RenderedPiece,
    ::testing::Values(Piece{"piano_scale", 113, VOICE_PRESET_DEFAULT, 0.3, 0.7, scale},
                      Piece{"piano_melody_accompaniment", 97, VOICE_PRESET_DEFAULT, 0.3, 0.7, melodyWithAccompaniment},
                      Piece{"piano_chords", 89, VOICE_PRESET_DEFAULT, 0.3, 0.7, chords},
                      Piece{"flute_melody", 103, PRESET_SINGLE_VOICE, 0.5, 0.5, fluteMelody}),
    caseName);

} // namespace
