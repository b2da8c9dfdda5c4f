// The sample player against the recording test module: each new set becomes one
// note-off list and one note-on list of its differences with the set before.
#include "RecordedModule.h"
#include "kernel/sound/CSoundSamplePlayer.h"

#include <QSignalSpy>

#include <functional>

using namespace testing::marisco;

namespace {

// Drives the player through changes of its note sets and compares two views of each change: the
// calls that reached the recording module and the signals emitted, both as text. The fixture
// supplies the bridge and the recorder, and signalTexts wraps the action whose signals are wanted.
// What the player sends depends on the set it remembers per voice, so the tests first put a voice
// into a known state, clear the recorder and only then make the change they check.
const auto caseName = [](const auto &info) { return std::string(info.param.name); };

// The signals as text: "off V P", "on V P VEL TONE TIME".
QStringList signalTexts(CSoundSamplePlayer &player, const std::function<void()> &action)
{
    QStringList out;
    // Both lambdas append to the same list, so the order of note-offs against note-ons is compared
    // too, not just the content of each kind.
    auto on = QObject::connect(&player, &CSoundSamplePlayer::si_noteOn, [&](int v, int p, int vel, int tone, double t) {
        out << QString("on %1 %2 %3 %4 %5").arg(v).arg(p).arg(vel).arg(tone).arg(t);
    });
    auto off = QObject::connect(&player, &CSoundSamplePlayer::si_noteOff,
                                [&](int v, int p) { out << QString("off %1 %2").arg(v).arg(p); });
    action();
    // The lambdas hold a reference to the local list, so they must be gone before it is; the
    // player outlives this call.
    QObject::disconnect(on);
    QObject::disconnect(off);
    return out;
}

// One change of a voice's set: the notes held before, the notes given next, and the module calls
// and signal texts that this step alone must cause.
struct SetNotesCase
{
    const char *name;
    CSoundSample before;
    CSoundSample after;
    QStringList calls;
    QStringList signalTexts;
};

void PrintTo(const SetNotesCase &c, std::ostream *os)
{
    *os << c.name;
}

class CSoundSamplePlayerTest : public RecordedModule
{
};

class CSoundSamplePlayerSetNotes : public RecordedModule, public ::testing::WithParamInterface<SetNotesCase>
{
};

// Voice 3 holds the set before (note handles 1000, 1001, ... in its order) and gets
// the set after.
TEST_P(CSoundSamplePlayerSetNotes, SendsOnlyTheDifferences)
{
    const SetNotesCase &c = GetParam();
    CSoundSamplePlayer player(m_bridge.get());
    player.setNotes({3}, {c.before});
    // Drops the calls made for the first set, so that only those of the change remain to compare.
    m_control.reset();
    const QStringList signalsSeen = signalTexts(player, [&] { player.setNotes({3}, {c.after}); });
    EXPECT_EQ(noteCalls(), c.calls);
    EXPECT_EQ(signalsSeen, c.signalTexts);
    EXPECT_EQ(player.lastNotes(3), c.after);
}

// A note continues only if both pitch and id match: in samePitchSameId the new velocity 99 sends
// nothing, while in samePitchNewId the pitch 60 is ended and struck again. In chordChange 60
// stays, 64 goes, and 67 changes its id from 3 to 5, so handles 1001 and 1002 end in one list and
// 65 and 67 start in the next.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSoundSamplePlayerSetNotes,
    ::testing::Values(
        SetNotesCase{"emptyToEmpty", sample({}), sample({}), {}, {}},
        SetNotesCase{"samePitchSameId", sample({sampleNote(60, 1)}), sample({sampleNote(60, 1, 99)}), {}, {}},
        SetNotesCase{"samePitchNewId", sample({sampleNote(60, 1)}), sample({sampleNote(60, 2, 90, 5, 7, 1.5)}),
                     {"23 n=1 handles=1000", "83 n=1 size=12 x=-1 recs=03003c905a000500ffff0000"},
                     {"off 3 60", "on 3 60 90 7 1.5"}},
        SetNotesCase{"pitchGone", sample({sampleNote(60, 1), sampleNote(64, 2)}), sample({sampleNote(64, 2)}),
                     {"23 n=1 handles=1000"}, {"off 3 60"}},
        SetNotesCase{"newPitch", sample({sampleNote(60, 1)}),
                     sample({sampleNote(60, 1), sampleNote(67, 3, 100, -79, 4, 2.25)}),
                     {"83 n=1 size=12 x=-1 recs=030043906400b1ffffff0000"}, {"on 3 67 100 4 2.25"}},
        SetNotesCase{"chordChange", sample({sampleNote(60, 1), sampleNote(64, 2), sampleNote(67, 3)}),
                     sample({sampleNote(60, 1), sampleNote(65, 4), sampleNote(67, 5)}),
                     {"23 n=2 handles=1001,1002",
                      "83 n=2 size=12 x=-1 recs=0300419050000000ffff00000300439050000000ffff0000"},
                     {"off 3 64", "off 3 67", "on 3 65 80 0 0", "on 3 67 80 0 0"}},
        SetNotesCase{"allGone", sample({sampleNote(60, 1), sampleNote(64, 2)}), sample({}),
                     {"23 n=2 handles=1000,1001"}, {"off 3 60", "off 3 64"}}),
    caseName);

// Voices and samples pair by index, so skipping -1 must not shift the rest: voice 5 still gets
// pitch 62.
TEST_F(CSoundSamplePlayerTest, NegativeVoiceIsSkipped)
{
    CSoundSamplePlayer player(m_bridge.get());
    const QStringList seen = signalTexts(player, [&] {
        player.setNotes({-1, 5}, {sample({sampleNote(60, 1)}), sample({sampleNote(62, 2)})});
    });
    EXPECT_EQ(noteCalls(), QStringList({"83 n=1 size=12 x=-1 recs=05003e9050000000ffff0000"}));
    EXPECT_EQ(seen, QStringList({"on 5 62 80 0 0"}));
    EXPECT_TRUE(player.lastNotes(-1).isEmpty());
}

TEST_F(CSoundSamplePlayerTest, AllNotesOffEndsEveryVoiceInOneList)
{
    CSoundSamplePlayer player(m_bridge.get());
    player.setNotes({3, 4}, {sample({sampleNote(60, 1), sampleNote(64, 2)}), sample({sampleNote(48, 3)})});
    m_control.reset();
    const QStringList seen = signalTexts(player, [&] { player.allNotesOff(); });
    // One list covers both voices, with the handles in the order in which the notes were started:
    // two of voice 3, then one of voice 4.
    EXPECT_EQ(noteCalls(), QStringList({"23 n=3 handles=1000,1001,1002"}));
    EXPECT_EQ(seen, QStringList({"off 3 60", "off 3 64", "off 4 48"}));
    EXPECT_TRUE(player.lastNotes(3).isEmpty());
}

// With a null bridge the player emits no signal and does not remember the set either, so lastNotes
// stays empty after setNotes.
TEST(CSoundSamplePlayer, WithoutModuleNothingHappens)
{
    CSoundSamplePlayer player(nullptr);
    QSignalSpy on(&player, &CSoundSamplePlayer::si_noteOn);
    player.setNotes({3}, {sample({sampleNote(60, 1)})});
    player.allNotesOff();
    EXPECT_EQ(on.count(), 0);
    EXPECT_TRUE(player.lastNotes(3).isEmpty());
}

} // namespace
