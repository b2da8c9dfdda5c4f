// The note sequencer's thread against the recording test module: positions and the
// end of automatic play, the event lists, requests in order, delayed note reports,
// stopping, the callback, and the internal errors of playAuto. Times are checked
// from below only (when something happened at the earliest), never from above.
#include "ProgramClock.h"
#include "RecordedModule.h"
#include "kernel/sound/CAsyncSoundSamplePlayer.h"
#include "wave/CTempoMap.h"

#include <QThread>
#include <QVariant>

#include <functional>
#include <mutex>

using namespace testing::marisco;

namespace {

// Names the parameterized cases of both suites by their name field, so the names must be unique
// within a suite and valid as parts of a test name.
const auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Case tables print as their names.
template <typename Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    // The trailing return type removes this overload for types without a name member, so it does
    // not compete for other printable types.
    return os << c.name;
}

// Slack for the clock reads around a decision.
constexpr double EPS = 1e-3;

// The sequencer's signals with the program-clock time each arrived, collected on
// the sequencer thread.
class SignalLog
{
public:
    // One signal as it arrived. The order of args is that of the signal's parameters: one time for
    // "pos", none for "finished", voice, pitch, velocity, tone index and time for "on", voice and
    // pitch for "off".
    struct Event
    {
        QString kind; // "pos", "finished", "on", "off"
        double clock;
        QVariantList args;
    };

    explicit SignalLog(CAsyncSoundSamplePlayer &seq)
    {
        // A direct connection runs the lambda inside the emit, so the clock read in add is the
        // time of the signal itself. A queued one would wait for an event loop in the test's
        // thread, which these tests do not run.
        const auto direct = Qt::DirectConnection;
        QObject::connect(&seq, &CAsyncSoundSamplePlayer::si_playPos, &m_context, [this](double t) { add("pos", {t}); },
                         direct);
        QObject::connect(&seq, &CAsyncSoundSamplePlayer::si_finished, &m_context, [this] { add("finished", {}); },
                         direct);
        QObject::connect(
            &seq, &CAsyncSoundSamplePlayer::si_noteOn, &m_context,
            [this](int v, int n, int vel, int tone, double t) { add("on", {v, n, vel, tone, t}); }, direct);
        QObject::connect(&seq, &CAsyncSoundSamplePlayer::si_noteOff, &m_context,
                         [this](int v, int n) { add("off", {v, n}); }, direct);
    }

    // Returns a copy, so a test can walk through the events while the sequencer thread goes on
    // adding. An empty kind selects all events in order of arrival, which the tests of on/off
    // order rely on.
    std::vector<Event> events(const QString &kind = QString()) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Event> out;
        for (const Event &e : m_events)
            if (kind.isEmpty() || e.kind == kind)
                out.push_back(e);
        return out;
    }

    // Waits (up to 10 s) until at least n events of the kind arrived.
    bool waitFor(const QString &kind, size_t n) const
    {
        // 2000 rounds of 5 ms make the 10 s. Each round takes the lock only while copying, so the
        // sequencer thread can add events between the checks.
        for (int i = 0; i < 2000; ++i) {
            if (events(kind).size() >= n)
                return true;
            QThread::msleep(5);
        }
        return false;
    }

private:
    void add(const QString &kind, const QVariantList &args)
    {
        // Signals are added on the sequencer thread while the test thread reads through events, so
        // both sides take this mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(Event{kind, getTimeSec(), args});
    }

    // Receiver object of the connections; Qt disconnects them when it is destroyed.
    QObject m_context;
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

// Joins the sequencer to the recorded bridge of the base fixture. A test starts play, waits on
// m_log or on the module's note calls, stops the sequencer and then compares what was collected.
class CAsyncSoundSamplePlayerTest : public RecordedModule
{
protected:
    void SetUp() override
    {
        // The base comes first because it creates the bridge that the sequencer is given. The
        // fixture keeps ownership; the sequencer gets a plain pointer.
        RecordedModule::SetUp();
        m_seq.setModule(m_bridge.get());
    }

    // Runs also when an ASSERT has left the test early, and ends the thread before m_log and the
    // bridge are destroyed. After a test that has already stopped the sequencer this is a second
    // stop.
    void TearDown() override { m_seq.stop(); }

    // Waits until the module saw n note calls.
    bool waitForNoteCalls(int n)
    {
        // Counts module calls, not notes: one call that strikes two notes adds one line. The limit
        // is 10 s, as in SignalLog.
        for (int i = 0; i < 2000; ++i) {
            if (noteCalls().size() >= n)
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    CTempoMap m_map{1.0}; // one second per whole note: rhythm time equals seconds
    CAsyncSoundSamplePlayer m_seq;
    // Declared after m_seq because its constructor connects to it; members are destroyed in
    // reverse order, so the log goes first.
    SignalLog m_log{m_seq};
};

// Builds a list from pairs of rhythm time and sample. A sample without notes is a key too: it
// marks where silence begins or where the list ends.
CSoundSampleEventList eventList(std::initializer_list<std::pair<double, CSoundSample>> keys)
{
    CSoundSampleEventList l;
    for (const auto &k : keys)
        l.insert(k.first, k.second);
    return l;
}

// ---- automatic play

TEST_F(CAsyncSoundSamplePlayerTest, PositionEveryStepDelayedByNotifyDelay)
{
    // The key at 100 keeps the end far away: from 2.0 at tempo 1.5 it is about 65 s off, so no
    // "finished" may appear.
    const CSoundSampleEventList list = eventList({{0.0, sample({})}, {100.0, sample({})}});
    const double startTime = 2.0, tempo = 1.5, notifyDelay = 0.05;
    const double startClock = getTimeSec();
    m_seq.playAuto(startTime, tempo, 0.0, -1.0, &m_map, {3}, {&list}, startClock, 0.0, notifyDelay, 0, 0.0);
    ASSERT_TRUE(m_log.waitFor("pos", 12));
    m_seq.stop();
    const auto pos = m_log.events("pos");
    double last = -1.0;
    for (const auto &e : pos) {
        const double p = e.args[0].toDouble();
        // The clock time at which the position was current, from the inverse of the tempo scaling.
        // Position 3.5 belongs to startClock + 1.0 and may be reported at startClock + 1.05 at the
        // earliest.
        const double decided = startClock + (p - startTime) / tempo;
        EXPECT_GE(p, startTime);
        EXPECT_GE(e.clock - decided, notifyDelay - EPS) << p;
        if (last >= 0.0) {
            // Positions are in rhythm time, so 10 ms of clock time are 0.015 here.
            EXPECT_GE(p - last, 0.010 * tempo - EPS); // a step is 10 ms at the least
        }
        last = p;
    }
    EXPECT_TRUE(m_log.events("finished").empty());
}

TEST_F(CAsyncSoundSamplePlayerTest, FinishedOnceWhenEveryListHasPassed)
{
    // The two voices that count end at 0.05 and 0.15, so the later one decides. If the skipped
    // list with its key at 50 counted as well, the wait of 10 s below would fail.
    const CSoundSampleEventList shortList = eventList({{0.0, sample({})}, {0.05, sample({})}});
    const CSoundSampleEventList longerList = eventList({{0.0, sample({})}, {0.15, sample({})}});
    // A voice without module voice does not hold the end back.
    const CSoundSampleEventList skipped = eventList({{0.0, sample({})}, {50.0, sample({})}});
    const double startClock = getTimeSec();
    m_seq.playAuto(0.0, 1.0, 0.0, -1.0, &m_map, {3, 4, -1}, {&shortList, &longerList, &skipped}, startClock, 0.0,
                   0.02, 0, 0.0);
    ASSERT_TRUE(m_log.waitFor("finished", 1));
    const double finishedAt = m_log.events("finished")[0].clock;
    // Positions go on after the end.
    auto lastPosClock = [this] {
        const auto pos = m_log.events("pos");
        return pos.empty() ? 0.0 : pos.back().clock;
    };
    // Waits for a position that arrives after the end was reported, the sign that the thread still
    // steps.
    for (int i = 0; i < 2000 && lastPosClock() <= finishedAt; ++i)
        QThread::msleep(5);
    // Leaves time for a wrong second "finished" to arrive before they are counted.
    QThread::msleep(50);
    // Automatic play is mode 2 and stays so after the end; sample mode is 0.
    EXPECT_EQ(m_seq.mode(), 2);
    m_seq.stop();
    EXPECT_EQ(m_log.events("finished").size(), 1u);
    // The later list ends 0.15 s after the start, and the notify delay adds 0.02, so nothing may
    // be reported before 0.17 s.
    EXPECT_GE(finishedAt, startClock + 0.15 + 0.02 - EPS);
    EXPECT_GT(lastPosClock(), finishedAt);
}

TEST_F(CAsyncSoundSamplePlayerTest, LoopKeepsPositionsInItsRange)
{
    // The loop from 0.2 to 0.4 is given as the third and fourth arguments; the tests without a
    // loop pass 0.0 and -1.0. Play starts at 0.0, yet every reported position must already lie in
    // the range, its end excluded.
    const CSoundSampleEventList list = eventList({{0.0, sample({})}, {100.0, sample({})}});
    m_seq.playAuto(0.0, 1.0, 0.2, 0.4, &m_map, {3}, {&list}, getTimeSec(), 0.0, 0.0, 0, 0.0);
    // With steps of at least 10 ms, 40 positions span at least 0.39 s, so one wrap is certain.
    ASSERT_TRUE(m_log.waitFor("pos", 40)); // more than one pass of 0.2 s
    m_seq.stop();
    int wraps = 0;
    double last = 0.0;
    for (const auto &e : m_log.events("pos")) {
        const double p = e.args[0].toDouble();
        EXPECT_GE(p, 0.2);
        EXPECT_LT(p, 0.4);
        // A position below its predecessor means the loop went back. Starting last at 0.0 keeps
        // the first position from counting as a wrap.
        if (p < last)
            ++wraps;
        last = p;
    }
    EXPECT_GE(wraps, 1);
}

TEST_F(CAsyncSoundSamplePlayerTest, PositionsAreDroppedInSampleMode)
{
    const CSoundSampleEventList list = eventList({{0.0, sample({})}, {100.0, sample({})}});
    // Reported a second late: still queued when sample mode begins.
    const double started = getTimeSec();
    // The notify delay of 1.0 holds every position back, so those of the first 100 ms are still
    // waiting when playSample switches the mode without a stop in between.
    m_seq.playAuto(0.0, 1.0, 0.0, -1.0, &m_map, {3}, {&list}, started, 0.0, 1.0, 0, 0.0);
    QThread::msleep(100);
    m_seq.playSample(3, sample({sampleNote(60, 1)}), getTimeSec(), 0, 0.0, 0.0);
    EXPECT_EQ(m_seq.mode(), 0);
    ASSERT_TRUE(m_log.waitFor("on", 1));
    // Past the time the first positions were due.
    while (getTimeSec() < started + 1.3)
        QThread::msleep(20);
    // Stopping before the first reports were due would make the empty list below prove nothing.
    m_seq.stop();
    EXPECT_TRUE(m_log.events("pos").empty());
}

struct ListCase
{
    const char *name;
    double startTime;
    QStringList calls; // the module's note calls until the list's end has passed
};

// Runs one list from different start times. It ends with an empty sample, so a sounding note is
// switched off by the list itself and not only by stop.
class CAsyncSoundSamplePlayerLists : public CAsyncSoundSamplePlayerTest,
                                     public ::testing::WithParamInterface<ListCase>
{
};

// Without a callback the notes are those of the event list at the last key not
// above the rhythm time.
TEST_P(CAsyncSoundSamplePlayerLists, PlaysTheSampleOfTheLastKeyNotAbove)
{
    const ListCase &c = GetParam();
    // Long keys: a step delayed on a busy machine still lands in them.
    const CSoundSampleEventList list =
        eventList({{0.0, sample({sampleNote(60, 1)})}, {0.5, sample({sampleNote(62, 2)})}, {1.0, sample({})}});
    // The second voice has no module voice: never in a record.
    m_seq.playAuto(c.startTime, 1.0, 0.0, -1.0, &m_map, {-1, 4}, {&list, &list}, getTimeSec(), 0.0, 0.0, 0, 0.0);
    // "finished" comes once the key at 1.0 has passed; the short sleep after it leaves room for
    // note calls that should not be there.
    ASSERT_TRUE(m_log.waitFor("finished", 1));
    QThread::msleep(30);
    m_seq.stop();
    EXPECT_EQ(noteCalls(), c.calls);
}

// From 0.6 the last key not above is 0.5, so only the second note is struck, then ended at 1.0.
// From 1.5 the empty sample at 1.0 applies and the module gets no note call. Handles count up from
// 1000 in each case, and the old note ends before the new one starts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CAsyncSoundSamplePlayerLists,
    ::testing::Values(ListCase{"fromTheStart", 0.0,
                               {"83 n=1 size=12 x=-1 recs=04003c9050000000ffff0000", "23 n=1 handles=1000",
                                "83 n=1 size=12 x=-1 recs=04003e9050000000ffff0000", "23 n=1 handles=1001"}},
                      ListCase{"fromTheSecondKey", 0.6,
                               {"83 n=1 size=12 x=-1 recs=04003e9050000000ffff0000", "23 n=1 handles=1000"}},
                      ListCase{"pastTheEnd", 1.5, {}}),
    caseName);

// A note held over many steps with the same id is struck once.
TEST_F(CAsyncSoundSamplePlayerTest, HeldNoteWithTheSameIdIsStruckOnce)
{
    // The list holds no notes, so the note comes from the callback alone, with id 1 at each step.
    // The id tells the sequencer that it is the same note still held.
    m_seq.setCallback(nullptr, [](void *, int, int, double, CSoundSample &s) { s.insertByPitch(sampleNote(69, 1)); });
    const CSoundSampleEventList list = eventList({{0.0, sample({})}});
    m_seq.playAuto(0.0, 1.0, 0.0, -1.0, &m_map, {3}, {&list}, getTimeSec(), 0.0, 0.0, 0, 0.0);
    ASSERT_TRUE(m_log.waitFor("pos", 20));
    // Compared before stop, which adds the note-off: after 20 positions there must still be a
    // single strike.
    EXPECT_EQ(noteCalls(), QStringList({"83 n=1 size=12 x=-1 recs=0300459050000000ffff0000"}));
    m_seq.stop();
    EXPECT_EQ(noteCalls().size(), 2);
    EXPECT_EQ(noteCalls().value(1), "23 n=1 handles=1000");
}

// ---- sample mode

TEST_F(CAsyncSoundSamplePlayerTest, RequestsAreServedStrictlyInOrderWhenDue)
{
    // One clock read serves both requests, so the second is due 0.2 s before the first. Serving by
    // due time would report pitch 62 first.
    const double now = getTimeSec();
    m_seq.playSample(3, sample({sampleNote(60, 1)}), now + 0.2, 0, 0.0, 0.0);
    // Due at once, but queued behind the first.
    m_seq.playSample(3, sample({sampleNote(62, 2)}), now, 0, 0.0, 0.0);
    ASSERT_TRUE(m_log.waitFor("on", 2));
    m_seq.stop();
    const auto events = m_log.events();
    // Both requests use voice 3, so the second replaces the first: on 60, off 60, on 62. Stopping
    // may add more events behind these three.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].kind, "on");
    EXPECT_EQ(events[0].args[1].toInt(), 60);
    EXPECT_GE(events[0].clock, now + 0.2);
    EXPECT_EQ(events[1].kind, "off");
    EXPECT_EQ(events[2].kind, "on");
    EXPECT_EQ(events[2].args[1].toInt(), 62);
}

TEST_F(CAsyncSoundSamplePlayerTest, NoteReportsFollowByNoteDelay)
{
    const double now = getTimeSec();
    // Delay of the note reports is the last argument. The distinct values for velocity, tone index
    // and time show that each reaches its own place in the signal.
    m_seq.playSample(3, sample({sampleNote(64, 1, 90, 0, 17, 3.5)}), now, 0, 0.0, 0.15);
    ASSERT_TRUE(m_log.waitFor("on", 1));
    const auto on = m_log.events("on")[0];
    EXPECT_GE(on.clock, now + 0.15);
    EXPECT_EQ(on.args, QVariantList({3, 64, 90, 17, 3.5}));
}

TEST_F(CAsyncSoundSamplePlayerTest, StopEndsEveryNoteAndReportsAllAtOnce)
{
    const double now = getTimeSec();
    // Reports ten seconds late: only stopping brings them.
    m_seq.playSample(3, sample({sampleNote(60, 1), sampleNote(64, 2)}), now, 0, 0.0, 10.0);
    m_seq.playSample(4, sample({sampleNote(67, 3)}), now, 0, 0.0, 10.0);
    // The module is called without the report delay, one call per request. Waiting on signals
    // would not work here, as none is due for ten seconds.
    ASSERT_TRUE(waitForNoteCalls(2));
    EXPECT_TRUE(m_log.events().empty());
    m_seq.stop();
    EXPECT_FALSE(m_seq.isRunning());
    // A request for voice 4 leaves the notes of voice 3 sounding, so stop has three handles to
    // end, and it does so in one call for both voices.
    EXPECT_EQ(noteCalls().last(), "23 n=3 handles=1000,1001,1002");
    QStringList kinds;
    for (const auto &e : m_log.events())
        kinds << QString("%1 %2 %3").arg(e.kind).arg(e.args[0].toInt()).arg(e.args[1].toInt());
    // The held-back note-ons are delivered before the note-offs, so a listener sees each note
    // begin before it ends. The reports are complete when stop returns.
    EXPECT_EQ(kinds, QStringList({"on 3 60", "on 3 64", "on 4 67", "off 3 60", "off 3 64", "off 4 67"}));
}

struct CallbackCall
{
    // The arguments of the last callback, kept for comparison after stop.
    void *userData = nullptr;
    int voice = 0;
    int nClass = 0;
    double rhythmT = 0.0;
};

TEST_F(CAsyncSoundSamplePlayerTest, CallbackAddsToTheNotesOfTheRequest)
{
    // Static, so that the lambda can write to it without a capture and still convert to a plain
    // function pointer.
    static CallbackCall seen;
    int token = 0;
    m_seq.setCallback(&token, [](void *ud, int v, int c, double r, CSoundSample &s) {
        seen = CallbackCall{ud, v, c, r};
        // Voice 5 gives pitch 45. It joins the request's pitch 72, and both must reach the module
        // in a single call with n=2.
        s.insertByPitch(sampleNote(40 + v, 9));
    });
    m_seq.playSample(5, sample({sampleNote(72, 1)}), getTimeSec(), 7, 0.25, 0.0);
    ASSERT_TRUE(m_log.waitFor("on", 2));
    m_seq.stop();
    // Read after stop, when the thread no longer calls back. The user data, class and rhythm time
    // must arrive as they were passed in.
    EXPECT_EQ(seen.userData, &token);
    EXPECT_EQ(seen.voice, 5);
    EXPECT_EQ(seen.nClass, 7);
    EXPECT_DOUBLE_EQ(seen.rhythmT, 0.25);
    EXPECT_EQ(noteCalls().value(0), "83 n=2 size=12 x=-1 recs=05002d9050000000ffff00000500489050000000ffff0000");
}

TEST_F(CAsyncSoundSamplePlayerTest, NegativeHandleInSampleModeDoesNothing)
{
    // A voice of -1 has no module voice, as in automatic play; here the request does not even
    // start the thread.
    m_seq.playSample(-1, sample({sampleNote(60, 1)}), getTimeSec(), 0, 0.0, 0.0);
    EXPECT_FALSE(m_seq.isRunning());
    EXPECT_TRUE(noteCalls().isEmpty());
}

TEST_F(CAsyncSoundSamplePlayerTest, NewModuleStopsTheThreadWithItsNotesOff)
{
    m_seq.playSample(3, sample({sampleNote(60, 1)}), getTimeSec(), 0, 0.0, 0.0);
    ASSERT_TRUE(waitForNoteCalls(1));
    // The note must be ended through the old bridge before the pointer is replaced, and the thread
    // must have ended when the call returns.
    m_seq.setModule(nullptr);
    EXPECT_FALSE(m_seq.isRunning());
    EXPECT_EQ(noteCalls().last(), "23 n=1 handles=1000");
}

// ---- internal errors

struct DeathCase
{
    // A row sets the tempo factor and the sizes of the two vectors separately, so that each causes
    // one expected message.
    const char *name;
    double tempoFactor;
    int handles;
    int lists;
    const char *message;
};

// Needs no module or recorder, so it does not derive from RecordedModule.
class CAsyncSoundSamplePlayerDeath : public ::testing::TestWithParam<DeathCase>
{
};

TEST_P(CAsyncSoundSamplePlayerDeath, PlayAutoWithBadArgumentsEndsTheProgram)
{
    const DeathCase &c = GetParam();
    // The block runs in a child process, so the exit does not end the test program. The message is
    // matched as a regular expression against what the child writes to stderr.
    EXPECT_EXIT(
        {
            CTempoMap map(1.0);
            const CSoundSampleEventList list;
            CAsyncSoundSamplePlayer seq;
            seq.playAuto(0.0, c.tempoFactor, 0.0, -1.0, &map, QVector<int>(c.handles, 1),
                         QVector<const CSoundSampleEventList *>(c.lists, &list), getTimeSec(), 0.0, 0.0, 0, 0.0);
        },
        ::testing::ExitedWithCode(1), c.message);
}

// "sizesDiffer" gives two handles for one list; "empty" has equal sizes but no voice at all, which
// is rejected with the same message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CAsyncSoundSamplePlayerDeath,
    ::testing::Values(
        DeathCase{"zeroTempo", 0.0, 1, 1, "CAsyncSoundSamplePlayer::playAuto - Invalid tempo factor"},
        DeathCase{"negativeTempo", -1.0, 1, 1, "CAsyncSoundSamplePlayer::playAuto - Invalid tempo factor"},
        DeathCase{"sizesDiffer", 1.0, 2, 1, "CAsyncSoundSamplePlayer::playAuto - Invalid vector sizes"},
        DeathCase{"empty", 1.0, 0, 0, "CAsyncSoundSamplePlayer::playAuto - Invalid vector sizes"}),
    caseName);

} // namespace
