// The sound manager on a small document, with the recording test module as the
// sound module and the mixer playing into a capture: the state machine, the
// latencies, the wave callback with its metronome, and the notes it hands the
// sequencer.
#include "ProgramClock.h"
#include "AudioCheck.h"
#include "SerArchive.h"
#include "TestSupport.h"
#include "VltTuneSupport.h"
#include "DocTestSupport.h"
#include "NewProject.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogOp.h"
#include "kernel/recogDoc/RecogSel.h"
#include "kernel/sound/CDurSoundXMixPool.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/SoundManager.h"
#include "kernel/sound/SoundFrameTime.h"
#include "wave/CAudioFileIO.h"
#include "wave/CSpecSample.h"
#include "wave/QLame.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace testing::marisco;

namespace {

// The quantised times are set equal to the played ones, so a test need not care which pair the
// manager reads. Frames and rhythm times are independent and may contradict each other on purpose.
RecogTone tone(int pitch, int startFrame, int endFrame, CFraction start, CFraction end, int velocity = 90)
{
    RecogTone t;
    t.pitch = pitch;
    t.velocity = velocity;
    t.startFrame = startFrame;
    t.endFrame = endFrame;
    t.start = t.quantStart = start;
    t.end = t.quantEnd = end;
    return t;
}

// Tests call the manager's slots and static callbacks directly and read the effect from its
// signals, the recorder's call log or the capture.
class SoundManagerTest : public ::testing::Test
{
protected:
    // Loaded on first use and shared by all tests of the process, so the recorder's state outlives
    // a single test and SetUp() must reset it.
    static VltTuneLibrary &recorderLibrary()
    {
        static VltTuneLibrary lib(vltTuneFakeDir());
        return lib;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_control.ok()) << recorderLibrary().errorString().toStdString();
        m_control.reset();
        // Set before the kernel is made, because the manager comes into being together with the
        // kernel.
        SoundManager::setModuleFolders({vltTuneFakeDir()});
        m_doc = std::make_unique<RecogDoc>();
        m_kernel = std::make_unique<Kernel>();
        m_mgr = m_kernel->soundManager();
        ASSERT_NE(m_mgr, nullptr);
        m_mgr->setWaveCapture(&m_capture);
    }

    // The manager goes while the document and the capture it points to still exist. The folders
    // are static and are cleared so that they do not reach into later tests.
    void TearDown() override
    {
        m_kernel.reset();
        SoundManager::setModuleFolders({});
    }

    // Left out of SetUp() because many tests change the document first, and one needs a manager
    // without any.
    void bindDoc() { m_mgr->on_currDocChanged(m_doc.get()); }

    // The notes the callback gives for the voice's handle at document time t.
    CSoundSample notesAt(int voice, double t)
    {
        CSoundSample s;
        // Calls the sequencer's callback as the module would, with the manager as context. A voice
        // without a handle is asked for as -1.
        SoundManager::midiCallbackFunc(m_mgr, m_mgr->voiceHandles().value(voice, -1), 0, t, s);
        return s;
    }

    // Makes the voices without starting a playback. The pitch shift is a separate step and reads
    // the document's standard pitch, which must be set by then.
    void makeVoices()
    {
        QString err, device;
        ASSERT_TRUE(m_mgr->updateVoices(err, device)) << err.toStdString();
        m_mgr->updatePitchShift();
    }

    VltTuneRecorderControl m_control{recorderLibrary()};
    // Declared before the kernel, like the document, so that even without TearDown() it would be
    // destroyed after the manager.
    CSoundCapture m_capture;
    std::unique_ptr<RecogDoc> m_doc;
    std::unique_ptr<Kernel> m_kernel;
    // Belongs to the kernel and is invalid once TearDown() has reset that.
    SoundManager *m_mgr = nullptr;
};

// ---- state machine

TEST_F(SoundManagerTest, WithoutDocumentStartFailsAndStateStays)
{
    QSignalSpy states(m_mgr, &SoundManager::si_soundStateChanged);
    for (SoundManager::SoundState s : {SoundManager::SoundAuto, SoundManager::SoundSample}) {
        EXPECT_FALSE(m_mgr->setSoundState(s));
        EXPECT_EQ(m_mgr->lastError(), "Kein Projekt geöffnet.");
        EXPECT_EQ(m_mgr->soundState(), SoundManager::SoundStop);
    }
    // Stopping when stopped succeeds without a document and, like the refused starts, sends no
    // signal.
    EXPECT_TRUE(m_mgr->setSoundState(SoundManager::SoundStop));
    EXPECT_EQ(states.count(), 0);
}

TEST_F(SoundManagerTest, StatesSwitchWithOneSignalPerChangeAndKeepTheirVoices)
{
    bindDoc();
    QSignalSpy states(m_mgr, &SoundManager::si_soundStateChanged);
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto)) << m_mgr->lastError().toStdString();
    const QVector<int> handles = m_mgr->voiceHandles();
    EXPECT_EQ(handles.size(), m_doc->voiceTable().numVoices());
    // Asking for the state already in force succeeds but does nothing: the voice count stays and
    // no signal is added to the four counted below.
    EXPECT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto));
    // The recorder logs under 14 the calls that make a voice, so their number equals that of the
    // voices made so far.
    EXPECT_EQ(m_control.calls(14).size(), handles.size());
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundSample));
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto));
    // 1 <-> 2 keeps the voices: none made again.
    EXPECT_EQ(m_mgr->voiceHandles(), handles);
    EXPECT_EQ(m_control.calls(14).size(), handles.size());
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundStop));
    // Auto, sample, auto, stop; the repeated request for auto in between is missing from the list.
    ASSERT_EQ(states.count(), 4);
    const int expect[] = {1, 2, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(int(states.at(i).at(0).value<SoundManager::SoundState>()), expect[i]);
}

struct StartFailure
{
    const char *name;
    // Blocks per second; 0 is the value the engine refuses.
    int ifftRate;
    int voicesMade; // the module makes this many voices (-1: all)
    const char *error;
};

class SoundManagerStartFailure : public SoundManagerTest, public ::testing::WithParamInterface<StartFailure>
{
};

TEST_P(SoundManagerStartFailure, LeavesStateZeroWithTheEnginesText)
{
    // Three voices, so that creation can fail at the second or the third with others already made.
    m_doc->voiceTable().setDefault(3);
    bindDoc();
    SoundManagConfig c;
    // setConfig() hands the 0 on as it is; it is refused only when the playback starts.
    c.waveOutIFFTRate = GetParam().ifftRate;
    m_mgr->setConfig(c);
    if (GetParam().voicesMade >= 0)
        m_control.set("voices.14", GetParam().voicesMade);
    QSignalSpy states(m_mgr, &SoundManager::si_soundStateChanged);
    EXPECT_FALSE(m_mgr->setSoundState(SoundManager::SoundAuto));
    EXPECT_EQ(m_mgr->lastError(), QString::fromUtf8(GetParam().error));
    EXPECT_EQ(m_mgr->soundState(), SoundManager::SoundStop);
    // A start that fails must look to listeners as if it had never been tried.
    EXPECT_EQ(states.count(), 0);
    if (GetParam().voicesMade >= 0) {
        // Every voice made before the failure is deleted again.
        EXPECT_TRUE(m_mgr->voiceHandles().isEmpty());
        // Call 15 deletes a voice. With two voices made and the third refused, exactly two
        // deletions are expected, so none stays behind in the module.
        EXPECT_EQ(m_control.calls(15).size(), GetParam().voicesMade);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, SoundManagerStartFailure,
    ::testing::Values(StartFailure{"SynthRate", 0, -1, "Fehler: Ungültige Syntheserate."},
                      StartFailure{"SecondVoice", 50, 1, "Fehler beim Erstellen einer vlttune-Stimme."},
                      StartFailure{"ThirdVoice", 50, 2, "Fehler beim Erstellen einer vlttune-Stimme."}),
    [](const ::testing::TestParamInfo<StartFailure> &i) { return std::string(i.param.name); });

// ---- latencies

struct LatencyCase
{
    // Latencies go in as milliseconds, leads and the common latency come out in seconds.
    int waveOutLatMs;
    int midiOutLatMs;
    double waveLead;
    double midiLead;
    double latency;
};

class SoundManagerLatency : public SoundManagerTest, public ::testing::WithParamInterface<LatencyCase>
{
};

TEST_P(SoundManagerLatency, SmallerLatencyWaitsForTheLarger)
{
    bindDoc();
    SoundManagConfig c;
    c.waveOutLatMs = GetParam().waveOutLatMs;
    c.midiOutLatMs = GetParam().midiOutLatMs;
    m_mgr->setConfig(c);
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundSample)) << m_mgr->lastError().toStdString();
    // The common latency is the larger of the two, and each side's lead is what it lacks to reach
    // it. With wave 100 and MIDI 300 the latency is 0.3 s, the wave side waits 0.2 s and the MIDI
    // side 0.
    EXPECT_NEAR(m_mgr->waveLead(), GetParam().waveLead, 1e-12);
    EXPECT_NEAR(m_mgr->midiLead(), GetParam().midiLead, 1e-12);
    EXPECT_NEAR(m_mgr->latency(), GetParam().latency, 1e-12);
    m_mgr->setSoundState(SoundManager::SoundStop);
}

// The recording module reports no output device: automatic means 50 ms.
INSTANTIATE_TEST_SUITE_P(Config, SoundManagerLatency,
                         ::testing::Values(LatencyCase{200, 190, 0.0, 0.01, 0.2}, LatencyCase{200, -1, 0.0, 0.15, 0.2},
                                           LatencyCase{100, 300, 0.2, 0.0, 0.3},
                                           LatencyCase{120, 120, 0.0, 0.0, 0.12}));

// ---- wave callback and metronome

struct ClickCase
{
    const char *name;
    bool metronome;
    // Must be as long as clicksPerCall, since one index runs through both.
    std::vector<int> calls;        // nInd of successive callbacks
    std::vector<int> clicksPerCall; // 0 none, 1 beat, 2 downbeat
};

class SoundManagerClicks : public SoundManagerTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(SoundManagerClicks, BeatsBetweenCallsClickOnce)
{
    // Downbeats at 0 and 6, a beat at 3.
    m_doc->beatTab().setBeats({BeatTabBeat(0, 1, 0), BeatTabBeat(3, 1, 1), BeatTabBeat(6, 2, 0)});
    bindDoc();
    SoundSettings s;
    s.metronome = GetParam().metronome;
    s.metronomeVol = 0.5;
    m_mgr->setSoundSettings(s);
    QString err;
    // The test makes the callbacks itself, so they arrive with exactly the case's frame numbers.
    ASSERT_TRUE(m_mgr->startWaveOutput(err)) << err.toStdString();
    CSpecSample a, b;
    for (size_t i = 0; i < GetParam().calls.size(); ++i) {
        // A new list for each call, so its size counts this call's clicks alone.
        std::vector<CDurSoundXMixPool> pools;
        SoundManager::waveCallbackFunc(m_mgr, GetParam().calls[i], a, b, pools);
        const int expect = GetParam().clicksPerCall[i];
        ASSERT_EQ(int(pools.size()), expect ? 1 : 0) << "call " << i;
        if (expect) {
            // The click is recognised by its length: 50325 samples for the downbeat, 8382 for the
            // other beats.
            EXPECT_EQ(pools[0].pool->numSamples(), expect == 2 ? 50325 : 8382) << "call " << i;
            EXPECT_EQ(pools[0].volume, 0.5);
        }
    }
    m_mgr->setSoundState(SoundManager::SoundStop);
}

// Sounded are the beats after the previous call's frame up to and including the current one. From
// 1 to 3 the beat at 3 clicks; from 3 to 5 it is already behind, and from 5 to 5 nothing is
// passed. From 1 to 9 the beats 3 and 6 are passed and the short click of 3 is given.
INSTANTIATE_TEST_SUITE_P(
    Beats, SoundManagerClicks,
    ::testing::Values(
        // The first call of a playback never clicks; a beat at nInd does.
        ClickCase{"FirstCallSilentBeatAtIndexClicks", true, {0, 3, 6}, {0, 1, 2}},
        // A beat at lastWaveFrame is not sounded again.
        ClickCase{"BeatAtLastFrameNotAgain", true, {1, 3, 5, 5}, {0, 1, 0, 0}},
        // Two beats passed in one call: one click, the first.
        ClickCase{"AtMostOneClickPerCall", true, {1, 9}, {0, 1}},
        // Going back (sample mode) does not click.
        ClickCase{"BackwardsSilent", true, {7, 2}, {0, 0}},
        ClickCase{"MetronomeOff", false, {0, 3, 6}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<ClickCase> &i) { return std::string(i.param.name); });

// ---- notes

struct NoteCase
{
    const char *name;
    int mixer;
    bool quantised;
    double stdPitchFrq;
    // Whole semitones added to each pitch sent to the module.
    int expectShift;
    // The remainder after the whole semitones. For 442 Hz, 12 * log2(442 / 440) is 0.0785
    // semitones and 79 is expected, so the unit is a thousandth of a semitone.
    int expectTuning;
};

class SoundManagerNotes : public SoundManagerTest, public ::testing::WithParamInterface<NoteCase>
{
};

// One voice with a tone F that sounds at the query's frame but not at its rhythm
// time, a tone Q the other way round, a second tone of F's pitch, and tones
// whose shifted pitch lies outside 0..127.
TEST_P(SoundManagerNotes, TonesOfTheMomentBecomeNotes)
{
    const NoteCase &c = GetParam();
    // Must precede makeVoices(), which works out the pitch shift from it.
    m_doc->setStdPitchFrq(c.stdPitchFrq);
    const BeatTab &beats = m_doc->beatTab();
    const double tQ = beats.rhythmTToTime(0.5);
    const int fQ = m_doc->timeToFrameIndex(tQ);
    // Keeps Q's frames at least five away from the query's, so that Q can be found only by its
    // rhythm time.
    const int other = fQ >= 5 ? 0 : 9;
    const RecogTone F = tone(64, fQ, fQ + 1, CFraction(0, 1), CFraction(1, 8), 70);
    const RecogTone Q = tone(60, other, other + 1, CFraction(1, 4), CFraction(3, 4), 95);
    const RecogTone F2 = tone(64, fQ, fQ + 1, CFraction(3, 8), CFraction(5, 8), 50);
    const RecogTone high = tone(127, 0, 10, CFraction(0, 1), CFraction(1, 1));
    const RecogTone low = tone(-1, 0, 10, CFraction(0, 1), CFraction(1, 1));
    // The order fixes the tone indices expected below: F 0, Q 1, F2 2, high 3, low 4.
    m_doc->toneTable().setTones({{F, Q, F2, high, low}});
    bindDoc();
    SoundSettings s;
    s.mixer = c.mixer;
    s.quantised = c.quantised;
    m_mgr->setSoundSettings(s);
    makeVoices();
    EXPECT_EQ(m_mgr->pitchShift(), c.expectShift);

    // The notes are asked for at the moment that frame time is heard.
    const SoundFrameTime frameTime = SoundFrameTime::ofDoc(*m_doc);
    const CSoundSample notes = notesAt(0, frameTime.frameToSec(m_doc->timeToFrame(tQ)));
    if (c.mixer == 0) {
        EXPECT_TRUE(notes.isEmpty());
        return;
    }
    // Quantised: Q and F2 at rhythm 1/2; else F and F2 (one note) at the frame.
    // 127 and -1 shifted: 127 + 1 leaves the range, -1 + 1 enters it.
    std::vector<int> expectPitches;
    // Both lists are filled by rising pitch, the order in which the notes must come: the low tone
    // first, the high one last.
    std::vector<int> expectTones;
    if (c.expectShift == 1) {
        expectPitches = {0};
        expectTones = {4};
    }
    if (c.quantised) {
        // At rhythm 1/2 F has ended at 1/8, so pitch 64 comes from F2, with index 2.
        expectPitches.insert(expectPitches.end(), {60 + c.expectShift, 64 + c.expectShift});
        expectTones.insert(expectTones.end(), {1, 2});
    } else {
        expectPitches.push_back(64 + c.expectShift);
        // F and F2 share the pitch and the frame. The first in the table gives the note, so the
        // velocity is F's 70 and not F2's 50.
        expectTones.push_back(0);
    }
    if (c.expectShift == 0) {
        expectPitches.push_back(127);
        expectTones.push_back(3);
    }
    ASSERT_EQ(notes.size(), int(expectPitches.size()));
    for (int i = 0; i < notes.size(); ++i) {
        const CSoundSampleNote &n = notes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(n.pitch, expectPitches[size_t(i)]);
        EXPECT_EQ(n.toneIndex, expectTones[size_t(i)]);
        EXPECT_EQ(n.tuning, c.expectTuning);
        const RecogTone &t = m_doc->toneTable().tones(0)[size_t(n.toneIndex)];
        EXPECT_EQ(n.velocity, t.velocity);
        // The id joins the shifted pitch and the start. Q starts at 1/4, which is 384 of 1536
        // steps, so its id is 60 + 200 * 384 = 76860. Pitches stay below 200, so the two parts
        // cannot run into each other.
        EXPECT_EQ(n.id, n.pitch + 200 * int(std::lround(1536 * t.start.toDouble())));
        // The tone's start as heard.
        const double time0 = frameTime.frameToSec(
            c.quantised ? m_doc->timeToFrame(beats.rhythmTToTime(t.start.toDouble())) : double(t.startFrame));
        EXPECT_NEAR(n.time, time0, 1e-9);
    }
}

// The last row is one equal-tempered semitone above 440 Hz: it goes wholly into the shift and
// leaves no tuning.
INSTANTIATE_TEST_SUITE_P(
    Settings, SoundManagerNotes,
    ::testing::Values(NoteCase{"MixerZeroSilent", 0, true, 440.0, 0, 0},
                      NoteCase{"Quantised", 100, true, 440.0, 0, 0},
                      NoteCase{"Unquantised", 50, false, 440.0, 0, 0},
                      NoteCase{"Tuning442", 100, true, 442.0, 0, 79},
                      NoteCase{"SemitoneAbove", 100, false, 440.0 * 1.0594630943592953, 1, 0}),
    [](const ::testing::TestParamInfo<NoteCase> &i) { return std::string(i.param.name); });

TEST_F(SoundManagerTest, NoteSignalsReportTheRecognisedPitch)
{
    m_doc->setStdPitchFrq(440.0 * 1.0594630943592953);
    m_doc->voiceTable().setDefault(2);
    // The tone table is brought to the same two voices as the voice table.
    m_doc->toneTable().reset(2);
    bindDoc();
    makeVoices();
    ASSERT_EQ(m_mgr->pitchShift(), 1);
    QSignalSpy on(m_mgr, &SoundManager::si_noteOn), off(m_mgr, &SoundManager::si_noteOff);
    const QVector<int> h = m_mgr->voiceHandles();
    // The module reports the pitch it was given, 61; the signal must take the shift of 1 off again
    // and name 60, the pitch in the document.
    m_mgr->on_noteOn(h[1], 61, 90, 7, 1.25);
    m_mgr->on_noteOff(h[1], 61);
    m_mgr->on_noteOn(h[1] + 100, 61, 90, 7, 1.25); // not a voice of this document
    ASSERT_EQ(on.count(), 1);
    // The signal carries the voice's index instead of the handle, and the time before the tone
    // index, the reverse of the slot's order.
    EXPECT_EQ(on.at(0), QVariantList({1, 60, 90, 1.25, 7}));
    ASSERT_EQ(off.count(), 1);
    EXPECT_EQ(off.at(0), QVariantList({1, 60}));
}

// A damaged project's tone table may have fewer voices than its voice table.
TEST_F(SoundManagerTest, VoiceBeyondTheToneTableAddsNothing)
{
    m_doc->voiceTable().setDefault(2);
    m_doc->toneTable().setTones({{tone(60, 0, 10, CFraction(0, 1), CFraction(4, 1))}});
    bindDoc();
    makeVoices();
    ASSERT_EQ(m_mgr->voiceHandles().size(), 2);
    SoundSettings s;
    // Unquantised, so the tone is looked up by its frames 0 to 10 and time 0 meets it.
    s.quantised = false;
    m_mgr->setSoundSettings(s);
    EXPECT_EQ(notesAt(0, 0.0).size(), 1);
    EXPECT_TRUE(notesAt(1, 0.0).isEmpty());
}

struct VolumeCase
{
    int mixer;
    double recogVol;
    int staffVolume;
    int expect;
};

class SoundManagerVolume : public SoundManagerTest, public ::testing::WithParamInterface<VolumeCase>
{
};

TEST_P(SoundManagerVolume, VoiceVolumeFollowsTheMix)
{
    ScoreSoundSound sound = m_doc->voiceTable().voiceSound(0);
    // Only volume and panorama are replaced; the rest of the voice's sound is kept as it was read.
    sound.volume = GetParam().staffVolume;
    sound.panorama = -20;
    m_doc->voiceTable().setVoiceSound(0, sound);
    bindDoc();
    SoundSettings s;
    s.mixer = GetParam().mixer;
    s.recogVol = GetParam().recogVol;
    m_mgr->setSoundSettings(s);
    makeVoices();
    // Empties the log after the voices are made, so that the single call 17 expected below comes
    // from updateVoicesVolPan().
    m_control.reset();
    // Gives the recorder a default record for call 18, so that the volume and pan decoded later
    // are those the update put in.
    m_control.setBytes("bytes.18", VltTune::VoiceRecord().encode());
    m_mgr->updateVoicesVolPan();
    const QStringList calls = m_control.calls(17);
    ASSERT_EQ(calls.size(), 1);
    // The recorder logs the voice record; its volume and pan are decoded by the
    // bridge's own reader of such records.
    VltTune::VoiceRecord rec;
    // Everything after "rec=" in the logged line is the record in hexadecimal.
    const QByteArray hex = calls[0].section("rec=", 1).toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    ASSERT_TRUE(VltTune::VoiceRecord::decode(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), &rec));
    EXPECT_EQ(rec.volume, GetParam().expect);
    EXPECT_EQ(rec.pan, -20);
}

// A staff volume of 100 at mixer 25 gives 71, not 50: 100 times the square root of 0.5 rounds to
// it. Doubling 100 stops at the MIDI limit of 127, and half of 81 is rounded up from 40.5 to 41.
INSTANTIATE_TEST_SUITE_P(Mix, SoundManagerVolume,
                         ::testing::Values(VolumeCase{100, 1.0, 100, 100}, VolumeCase{25, 1.0, 100, 71},
                                           VolumeCase{0, 1.0, 100, 0}, VolumeCase{100, 2.0, 100, 127},
                                           VolumeCase{100, 0.5, 81, 41}));

// ---- document binding

TEST_F(SoundManagerTest, DocumentSwitchStopsAndReportsDurationAndCursor)
{
    bindDoc();
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto)) << m_mgr->lastError().toStdString();
    RecogDoc other;
    // Set before the document is bound, because the manager takes its cursor over from the
    // document.
    other.setPlayCursor(other.duration() / 2);
    QSignalSpy states(m_mgr, &SoundManager::si_soundStateChanged), durs(m_mgr, &SoundManager::si_totalDurChanged),
        cursors(m_mgr, &SoundManager::si_playCursorChanged);
    m_mgr->on_currDocChanged(&other);
    EXPECT_EQ(m_mgr->soundState(), SoundManager::SoundStop);
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(m_mgr->playCursor(), other.duration() / 2);
    ASSERT_EQ(cursors.count(), 1);
    // Same duration as the first document: no duration signal.
    EXPECT_EQ(durs.count(), 0);
    // The local document dies before the manager does, so the manager must let go of it here.
    m_mgr->on_currDocChanged(nullptr);
    EXPECT_EQ(m_mgr->totalDur(), 0.0);
    // The spy still holds nothing from the switch above, so the one signal is the fall to 0.
    EXPECT_EQ(durs.count(), 1);
    EXPECT_FALSE(m_mgr->setSoundState(SoundManager::SoundSample));
}

TEST_F(SoundManagerTest, RecordBeatsPositionOutsideAutomaticPlayIsTheCursor)
{
    bindDoc();
    m_mgr->setPlayCursor(m_doc->duration() / 3);
    EXPECT_EQ(m_mgr->playPosRecordBeats(), m_doc->duration() / 3);
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundSample));
    // Sample mode has no running time either, so the position is again the cursor.
    EXPECT_EQ(m_mgr->playPosRecordBeats(), m_doc->duration() / 3);
    // In automatic play it lies behind the start by the latency and the tapping
    // compensation, and never below 0.
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto));
    EXPECT_EQ(m_mgr->playPosRecordBeats(), 0.0);
    m_mgr->setSoundState(SoundManager::SoundStop);
}

TEST_F(SoundManagerTest, ModuleDialogsStopPlaybackAndDeleteVoices)
{
    bindDoc();
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto));
    // Forgets the calls that made the voice, so the log holds only what the dialog causes.
    m_control.reset();
    m_mgr->showSoundSetupDlg(nullptr);
    EXPECT_EQ(m_mgr->soundState(), SoundManager::SoundStop);
    EXPECT_TRUE(m_mgr->voiceHandles().isEmpty());
    // A new document has one voice, hence one deletion.
    EXPECT_EQ(m_control.calls(15).size(), 1);
    bool setupArg = false;
    for (const QString &l : m_control.log())
        setupArg = setupArg || l.contains("7995393");
    EXPECT_TRUE(setupArg) << m_control.log().join("\n").toStdString();
}

// ---- on a project made from a recording (2.8 s of plucked tones, mono)

class SoundManagerOnRecording : public SoundManagerTest
{
protected:
    // Runs once for each suite built on this fixture, the derived parameterised ones included. The
    // tests of a suite share the project, so one that edits it must undo its edits.
    static void SetUpTestSuite()
    {
        QString error;
        // Held as a plain static pointer from here on and deleted in TearDownTestSuite().
        s_project = newProject(melodyRecording(makeTempDir("soundmanager-rec")), &error).release();
        ASSERT_NE(s_project, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_project;
        s_project = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_project, nullptr);
        // The base makes the kernel and the manager, so it must run before the project can be
        // bound. Its own empty document stays unbound here.
        SoundManagerTest::SetUp();
        m_mgr->on_currDocChanged(s_project);
    }
    void TearDown() override
    {
        // The project outlives this test's manager, so it is released first; after the base's
        // TearDown() the manager is gone.
        m_mgr->on_currDocChanged(nullptr);
        SoundManagerTest::TearDown();
    }
    RecogDoc &doc() { return *s_project; }

    static RecogDoc *s_project;
};

RecogDoc *SoundManagerOnRecording::s_project = nullptr;

// A step that must not run under playback pauses it while it applies, done
// and undone alike; a step that may leaves playback alone.
TEST_F(SoundManagerOnRecording, EditsThatMustNotRunUnderPlaybackPauseIt)
{
    RecogEditor *editor = doc().editor();
    RecogSel sel;
    const double pitchBefore = doc().stdPitchFrq();
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto)) << m_mgr->lastError().toStdString();
    QSignalSpy states(m_mgr, &SoundManager::si_soundStateChanged);
    // Returns the states since the last call and empties the spy, so each check sees its own step
    // only.
    auto seen = [&states] {
        QVector<int> out;
        for (const QList<QVariant> &args : states)
            out << int(args.at(0).value<SoundManager::SoundState>());
        states.clear();
        return out;
    };

    editor->doOp(new RecogOpStdPitchFrq(&doc(), sel, 466.16), "Kammerton", sel);
    // The step's work is waited for, so that the restart after it has been signalled before the
    // states are compared.
    editor->finishAndWait();
    // Stop and then auto: playback was interrupted once and taken up again.
    EXPECT_EQ(seen(), (QVector<int>{0, 1}));
    EXPECT_EQ(m_mgr->soundState(), SoundManager::SoundAuto);

    // One step back from the current index undoes the edit, and this has to pause in the same way.
    editor->undoRedoTo(editor->currentIndex() - 1, sel);
    editor->finishAndWait();
    EXPECT_EQ(seen(), (QVector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(doc().stdPitchFrq(), pitchBefore);

    RecogExportSettings settings = doc().exportSettings();
    settings.title = "Unter Wiedergabe";
    editor->doOp(new RecogOpRecogExportSett(&doc(), sel, settings), "Exporteinstellungen", sel);
    EXPECT_TRUE(seen().isEmpty());
    // Takes the export settings back as well, which leaves the shared project as it was.
    editor->undoRedoTo(editor->currentIndex() - 1, sel);
    EXPECT_TRUE(seen().isEmpty());
    EXPECT_EQ(m_mgr->soundState(), SoundManager::SoundAuto);
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundStop));
}

struct RewindCase
{
    double beforeEndSec;
    bool rewinds;
};

class SoundManagerRewind : public SoundManagerOnRecording, public ::testing::WithParamInterface<RewindCase>
{
};

TEST_P(SoundManagerRewind, AutomaticPlayNearTheEndStartsAgain)
{
    const double dur = doc().duration();
    // Makes sure that 0.2 s before the end is a position well away from 0, so the two outcomes can
    // be told apart.
    ASSERT_GT(dur, 1.0);
    m_mgr->setPlayCursor(dur - GetParam().beforeEndSec);
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto)) << m_mgr->lastError().toStdString();
    // Either the very beginning or the cursor itself; the document's play start and the manager's
    // must agree on it.
    const double expectStart = GetParam().rewinds ? 0.0 : dur - GetParam().beforeEndSec;
    EXPECT_NEAR(doc().playStart(), expectStart, 1e-9);
    EXPECT_NEAR(m_mgr->autoStartTime(), expectStart, 1e-9);
    m_mgr->setSoundState(SoundManager::SoundStop);
}

// The limit lies between 0.05 s and 0.2 s before the end: closer than that, playback begins again
// at 0.
INSTANTIATE_TEST_SUITE_P(Cursor, SoundManagerRewind,
                         ::testing::Values(RewindCase{0.0, true}, RewindCase{0.05, true}, RewindCase{0.2, false}));

struct GainCase
{
    int mixer;
    double origVol;
    double gain;
};

class SoundManagerGain : public SoundManagerOnRecording, public ::testing::WithParamInterface<GainCase>
{
};

// The scheduler gets the spectrum sample with its amplitudes scaled by the
// recording's volume times the recording's gain of the mixer value.
TEST_P(SoundManagerGain, WaveSamplesCarryTheRecordingsGain)
{
    SoundSettings s;
    s.mixer = GetParam().mixer;
    s.origVol = GetParam().origVol;
    m_mgr->setSoundSettings(s);
    const CWaveSpectrum &spec = *doc().spectrum(0);
    // A third into the recording, where the sample has audible bins.
    const int n = spec.numSamples() / 3;
    CSpecSample expect = spec.sample(n);
    expect.scaleAmpl(GetParam().gain);
    // Filled with a different sample, so that the comparison fails if the callback leaves it
    // untouched. The second stays empty, as the recording is mono.
    CSpecSample a = spec.sample(0), b;
    std::vector<CDurSoundXMixPool> pools;
    SoundManager::waveCallbackFunc(m_mgr, n, a, b, pools);
    ASSERT_EQ(a.bins.size(), expect.bins.size());
    int sounding = 0;
    for (size_t i = 0; i < a.bins.size(); ++i) {
        // Compared exactly, because the expected sample went through the same scaling; phases must
        // not change at all.
        ASSERT_EQ(a.bins[i].ampl, expect.bins[i].ampl) << i;
        EXPECT_EQ(a.bins[i].phase, expect.bins[i].phase) << i;
        // 127 counts as a silent bin. At least one other is required, or equal amplitudes would
        // say nothing about the gain.
        sounding += spec.sample(n).bins[i].ampl != 127;
    }
    EXPECT_GT(sounding, 0);
}

// The recording keeps its full volume at mixer 0 and 50, has half of it at 75, so 0.7 becomes
// 0.35, and is silent at 100.
INSTANTIATE_TEST_SUITE_P(Mix, SoundManagerGain,
                         ::testing::Values(GainCase{0, 0.7, 0.7}, GainCase{50, 1.0, 1.0}, GainCase{75, 0.7, 0.35},
                                           GainCase{100, 0.7, 0.0}));

TEST_F(SoundManagerOnRecording, MonoDocumentPlaysMonoAtTheSpectrumsRate)
{
    ASSERT_EQ(doc().numChannels(), 1);
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundSample)) << m_mgr->lastError().toStdString();
    // The capture knows its format only from the started output, so it is asked while playing.
    EXPECT_EQ(m_capture.channels(), 1);
    EXPECT_EQ(m_capture.sampleRate(), doc().spectrum(0)->waveRate());
    m_mgr->setSoundState(SoundManager::SoundStop);
}

TEST_F(SoundManagerOnRecording, PositionReportsMoveTheCursorInAutomaticPlayOnlyAndTheLastFrameStops)
{
    QSignalSpy cursors(m_mgr, &SoundManager::si_playCursorChanged), states(m_mgr, &SoundManager::si_soundStateChanged);
    m_mgr->on_playPosWave(20);
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundSample));
    m_mgr->on_playPosWave(30);
    // Covers both reports above, the one while stopped and the one in sample mode.
    EXPECT_EQ(cursors.count(), 0);
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto));
    m_mgr->on_playPosWave(40);
    // The cursor takes the frame's time in the document, and manager and document must hold the
    // same value.
    EXPECT_DOUBLE_EQ(m_mgr->playCursor(), doc().frameToTime(40));
    EXPECT_DOUBLE_EQ(doc().playCursor(), doc().frameToTime(40));
    const int before = states.count();
    // The last valid index is one less than the frame count; reaching it ends the playback with a
    // single signal.
    m_mgr->on_playPosWave(doc().frameCount() - 1);
    EXPECT_EQ(m_mgr->soundState(), SoundManager::SoundStop);
    ASSERT_EQ(states.count(), before + 1);
    EXPECT_EQ(int(states.last().at(0).value<SoundManager::SoundState>()), 0);
}

// A new tempo continues from the moment reached, at the new factor.
TEST_F(SoundManagerOnRecording, TempoChangeContinuesFromTheMomentReached)
{
    m_mgr->setPlayCursor(1.0);
    const double clock0 = getTimeSec();
    ASSERT_TRUE(m_mgr->setSoundState(SoundManager::SoundAuto)) << m_mgr->lastError().toStdString();
    // The start in force: on a block boundary of the output, a few blocks (of
    // 20 ms) at most after the moment asked for.
    const double start1 = m_mgr->autoStartClock();
    EXPECT_GE(start1, clock0);
    EXPECT_LE(start1, getTimeSec() + 0.1);
    QThread::msleep(100);
    SoundSettings s;
    s.tempoF = 2.0;
    // The moment at which the manager reads the clock lies between two readings of the test, so
    // the expected position is given as a lower and an upper bound.
    const double clock2 = getTimeSec();
    m_mgr->setSoundSettings(s);
    const double clock3 = getTimeSec();
    // Reached: 1.0 plus the time played at tempo 1 since the start in force.
    EXPECT_GE(m_mgr->autoStartTime(), 1.0 + (clock2 - start1));
    EXPECT_LE(m_mgr->autoStartTime(), 1.0 + (clock3 - start1));
    // A second change continues from there at tempo 2.
    const double reached = m_mgr->autoStartTime();
    // The change began a new reckoning, so the next one counts from this clock and from the
    // position reached. If 100 ms at tempo 1 led to 1.1, then 50 ms at tempo 2 would add 0.1 and
    // give 1.2.
    const double start2 = m_mgr->autoStartClock();
    QThread::msleep(50);
    s.tempoF = 1.0;
    const double clock4 = getTimeSec();
    m_mgr->setSoundSettings(s);
    const double clock5 = getTimeSec();
    EXPECT_GE(m_mgr->autoStartTime(), reached + 2.0 * (clock4 - start2));
    EXPECT_LE(m_mgr->autoStartTime(), reached + 2.0 * (clock5 - start2));
    m_mgr->setSoundState(SoundManager::SoundStop);
}

// ---- the kernel and the MP3 decoder

// The manager hands its two module folders to LAME: an MP3 opens once it exists.
TEST_F(SoundManagerTest, Mp3DecodesAfterTheManagerSetTheSearchFolders)
{
    EXPECT_EQ(VltHelper::QLame::searchFolders(),
              QStringList({QCoreApplication::applicationDirPath(), VltHelper::QLame::developmentFolder()}));
    const QString dir = makeTempDir("soundmanager-mp3");
    const QString wav = dir + "/a.wav", mp3 = dir + "/a.mp3";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"}));
    ASSERT_TRUE(runTool("lame", {"--quiet", "-b", "128", wav, mp3}));
    CWavePool *p0 = nullptr, *p1 = nullptr;
    QString msg;
    ASSERT_TRUE(CAudioFileIO::createWavePoolFromAudioFile(mp3, true, p0, p1, msg, nullptr)) << msg.toStdString();
    // Takes ownership of both pools, whether or not the second is set.
    std::unique_ptr<CWavePool> left(p0), right(p1);
    // Half a second at 44100 Hz is 22050 samples; the lower limit leaves room for what the codec
    // does at the edges.
    EXPECT_GT(left->numSamples(), 20000);
}

TEST(SoundManagerKernel, TheKernelMakesItsManagerAndDeletesIt)
{
    // Becomes null by itself when the object is deleted, so it can be checked after the kernel's
    // scope without touching freed memory.
    QPointer<SoundManager> mgr;
    {
        Kernel kernel;
        mgr = kernel.soundManager();
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(mgr->soundState(), SoundManager::SoundStop);
        EXPECT_EQ(mgr->totalDur(), 0.0);
    }
    EXPECT_EQ(mgr, nullptr);
}

// ---- the metronome clicks

struct ClickPoolCase
{
    const char *name;
    const char *header; // int32 rate, int32 count, first int16 sample
    int bytes;
};

class SoundManagerClickPool : public SoundManagerTest, public ::testing::WithParamInterface<ClickPoolCase>
{
};

TEST_P(SoundManagerClickPool, ResourceHasTheWavePoolLayout)
{
    QFile f(QString(":/kernel/sound/sounds/") + GetParam().name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Two 4-byte numbers and 2 bytes per sample: 8 + 2 * 50325 = 100658 for the downbeat, 8 + 2 *
    // 8382 = 16772 for the beat.
    EXPECT_EQ(bytes.size(), GetParam().bytes);
    EXPECT_EQ(bytes.left(10).toHex(), QByteArray(GetParam().header));
}

// The adjacent literals join into one text of 20 hexadecimal digits, the ten bytes compared above.
INSTANTIATE_TEST_SUITE_P(Pools, SoundManagerClickPool,
                         ::testing::Values(ClickPoolCase{"metronome1.wpool", "44ac000095c40000" "0000", 100658},
                                           ClickPoolCase{"metronomeX.wpool", "44ac0000be200000" "9eff", 16772}),
                         [](const ::testing::TestParamInfo<ClickPoolCase> &i) {
                             // The first ten characters leave out the ending, whose dot is not
                             // allowed in a test name.
                             return std::string(i.param.name).substr(0, 10);
                         });

// Bars of four at 300 beats per minute, each click mixed over the previous
// one's tail: every beat is found as a strike, and the downbeats are louder.
TEST_F(SoundManagerTest, ClicksAreHeardOverEachOthersTails)
{
    auto load = [](const char *name) {
        CWavePool pool;
        QFile f(QString(":/kernel/sound/sounds/") + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QDataStream ds(&f);
        // Sets the stream up for the archive and so has to come before the first read.
        initArchiveStream(ds);
        SerArchive ar(&ds, false, true);
        pool.serialize(ar);
        EXPECT_TRUE(ar.ok());
        return pool;
    };
    const CWavePool down = load("metronome1.wpool"), beat = load("metronomeX.wpool");
    ASSERT_EQ(down.getSampleRate(), 44100);
    // A fifth of a second is 8820 frames, and twelve beats make three bars. The downbeat click of
    // 50325 samples therefore sounds on through the next five beats.
    const int rate = 44100, step = rate / 5, beats = 12;
    // A tenth of a second of silence first: a strike rises above what came before it.
    const int lead = rate / 10;
    // Room for all the steps and then the longer click, so the last beat's samples cannot run past
    // the end.
    std::vector<double> mix(size_t(lead + step * beats + down.numSamples()), 0.0);
    double downPeak = 0.0, beatPeak = 0.0;
    for (int b = 0; b < beats; ++b) {
        const CWavePool &click = b % 4 == 0 ? down : beat;
        for (int i = 0; i < click.numSamples(); ++i)
            mix[size_t(lead + b * step + i)] += click.samples[size_t(i)];
    }
    // Only the first step of each click is compared. The beat's click has 8382 samples, fewer than
    // the step's 8820, so its index is checked.
    for (int i = 0; i < step; ++i) {
        downPeak = std::max(downPeak, std::abs(double(down.samples[size_t(i)])));
        if (i < beat.numSamples())
            beatPeak = std::max(beatPeak, std::abs(double(beat.samples[size_t(i)])));
    }
    // Twelve strikes, so no beat is lost in a tail and no tail is counted as a beat.
    EXPECT_EQ(countStrikes(mix, rate, 0.02, 0.1), beats);
    EXPECT_GT(downPeak, 1.3 * beatPeak);
}

} // namespace
