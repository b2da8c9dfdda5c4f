/*
 * Plays event lists or single samples from a thread that wakes about every 5 ms. In automatic mode
 * each pass computes the playback position, queues one note request per voice, sends the signals
 * that are due and passes the due requests to a CSoundSamplePlayer; single samples join the same
 * request queue. The player's note signals come back as events, delayed so that they match the
 * reported positions. Mode 0 is single samples, 1 automatic play and 2 automatic play past its
 * last event. The mutex guards the shared state but is released while signals are emitted and the
 * callback runs.
 */
#include "kernel/sound/CAsyncSoundSamplePlayer.h"

#include "ProgramClock.h"
#include "ToolsErr.h"
#include "kernel/sound/CSoundSamplePlayer.h"
#include "wave/CTempoMap.h"

#include <algorithm>
#include <cmath>

namespace {

// Least spacing of the passes that may report a position; notes are decided on every sub-step.
constexpr double STEP_SEC = 0.010;
// Note requests are made and served in sub-steps: a 10 ms grid alone would put a
// note start up to 10 ms late on deciding and up to 10 ms more on serving. Each
// sub-step decides the moment half a sub-step ahead and serves the requests due
// within half a sub-step, so a note starts within about 2.5 ms of its moment.
// (Every wake-up costs; 5 ms keeps them at 200 a second.)
constexpr unsigned long SUB_STEP_MS = 5;
// Half of SUB_STEP_MS in seconds; the two must be changed together.
constexpr double HALF_SUB_STEP_SEC = 0.0025;
constexpr int NOTE_OFF_VELOCITY = 80;

using Lock = std::lock_guard<std::recursive_mutex>;

} // namespace

CAsyncSoundSamplePlayer::CAsyncSoundSamplePlayer(QObject *parent)
    : QThread(parent)
{
}

CAsyncSoundSamplePlayer::~CAsyncSoundSamplePlayer()
{
    // The thread has to end first: destroying a QThread that still runs aborts the program.
    stop();
}

void CAsyncSoundSamplePlayer::setModule(VltHelper::ScoreSound *m)
{
    // run() reads the module only once at its start, so the thread must end before a new one can
    // take effect.
    stop();
    Lock lock(mutex);
    module = m;
}

void CAsyncSoundSamplePlayer::setCallback(void *ud, CSoundSampleCallback cb)
{
    Lock lock(mutex);
    userData = ud;
    callback = cb;
}

void CAsyncSoundSamplePlayer::playAuto(double startTime_, double tempoFactor_, double loopStart_, double loopEnd_,
                                       const CTempoMap *tempoMap_, const QVector<int> &voiceHandles_,
                                       const QVector<const CSoundSampleEventList *> &eventLists_,
                                       double startClock_, double requestDelay_, double notifyDelay_, int nClass_,
                                       double notifyInterval_)
{
    // Written as a negated comparison so that NaN is caught as well as zero and negative factors.
    if (!(tempoFactor_ > 0.0))
        ERR("CAsyncSoundSamplePlayer::playAuto - Invalid tempo factor");
    if (voiceHandles_.size() != eventLists_.size() || voiceHandles_.isEmpty())
        ERR("CAsyncSoundSamplePlayer::playAuto - Invalid vector sizes");
    {
        Lock lock(mutex);
        startTime = std::max(startTime_, 0.0);
        tempoFactor = tempoFactor_;
        loopStart = loopStart_;
        loopEnd = loopEnd_;
        // The tempo map and the event lists are kept as pointers, not copied, so they must stay
        // alive while automatic play uses them.
        tempoMap = tempoMap_;
        voiceHandles = voiceHandles_;
        eventLists = eventLists_;
        startClock = startClock_;
        requestDelay = std::max(requestDelay_, 0.0);
        notifyDelay = std::max(notifyDelay_, 0.0);
        nClass = nClass_;
        notifyInterval = notifyInterval_;
        m_mode = 1;
        // Must follow the clamping above. With a notify delay of 0.3 s and a request delay of 0.1
        // s, a note is served about 0.1 s after it is decided and its signal waits another 0.2 s,
        // in step with the position reported at 0.3 s.
        noteDelay = std::max(notifyDelay - requestDelay, 0.0);
    }
    startThread();
}

void CAsyncSoundSamplePlayer::playSample(int voiceHandle, const CSoundSample &notes, double time, int nClass_,
                                         double rhythmT, double noteDelay_)
{
    if (voiceHandle < 0)
        return;
    {
        Lock lock(mutex);
        requests.push_back(Request{std::max(time, 0.0), voiceHandle, nClass_, rhythmT, notes});
        // Ends automatic play: no further positions are decided, and pending position reports are
        // dropped on the next pass. Requests already queued are still served.
        m_mode = 0;
        noteDelay = std::max(noteDelay_, 0.0);
    }
    startThread();
}

void CAsyncSoundSamplePlayer::startThread()
{
    if (!isRunning())
        start(QThread::HighPriority);
}

void CAsyncSoundSamplePlayer::stop()
{
    if (!isRunning())
        return;
    {
        Lock lock(mutex);
        stopRequested = true;
    }
    // Waits without holding the mutex, since the thread needs it to see the flag. The flag is
    // cleared only afterwards, or the next start would end at once.
    wait();
    Lock lock(mutex);
    stopRequested = false;
}

int CAsyncSoundSamplePlayer::mode() const
{
    Lock lock(mutex);
    return m_mode;
}

void CAsyncSoundSamplePlayer::on_noteOn(int hVoice, int nNote, int nVel, int nUserData, double dUserData)
{
    Lock lock(mutex);
    noteEvents.push_back(NoteEvent{NoteOnEvent, getTimeSec() + noteDelay, hVoice, nNote, nVel, nUserData, dUserData});
}

void CAsyncSoundSamplePlayer::on_noteOff(int hVoice, int nNote)
{
    Lock lock(mutex);
    noteEvents.push_back(NoteEvent{NoteOffEvent, getTimeSec() + noteDelay, hVoice, nNote, NOTE_OFF_VELOCITY, 0, 0.0});
}

void CAsyncSoundSamplePlayer::run()
{
    VltHelper::ScoreSound *m = nullptr;
    {
        Lock lock(mutex);
        m = module;
        // Drops what an earlier run left behind. The requests are kept, because playSample queues
        // its request before it starts the thread.
        noteEvents.clear();
        notifications.clear();
    }
    CSoundSamplePlayer player(m);
    // Direct, because this object belongs to another thread than the one emitting; an automatic
    // connection would queue the call there, and the event's time would be taken too late.
    connect(&player, &CSoundSamplePlayer::si_noteOn, this, &CAsyncSoundSamplePlayer::on_noteOn, Qt::DirectConnection);
    connect(&player, &CSoundSamplePlayer::si_noteOff, this, &CAsyncSoundSamplePlayer::on_noteOff,
            Qt::DirectConnection);
    double lastNotifyTime = 0.0;
    // Makes the first pass a full step.
    double lastFullStep = -1e300;

    for (;;) {
        msleep(SUB_STEP_MS);
        double now = getTimeSec();
        const double stepStart = now;
        const bool fullStep = now >= lastFullStep + STEP_SEC;
        if (fullStep)
            lastFullStep = now;
        // The mode, which hides the module pointer of the same name outside the loop.
        int m;
        {
            Lock lock(mutex);
            m = m_mode;
            if (m == 1 || m == 2)
                decideLocked(now, lastNotifyTime, fullStep);
        }
        emitDue(now, m, false);

        void *ud = nullptr;
        CSoundSampleCallback cb = nullptr;
        {
            Lock lock(mutex);
            if (stopRequested)
                break;
            ud = userData;
            cb = callback;
        }
        // Read again because the slots called by emitDue may have taken time.
        now = getTimeSec();
        serveRequests(player, now + HALF_SUB_STEP_SEC, ud, cb);
        addStepTime(getTimeSec() - stepStart);
    }

    // Must come before the flush, so that note-offs reported here are queued by on_noteOff and
    // then sent without waiting for their delay.
    player.allNotesOff();
    emitDue(getTimeSec(), 0, true);
    Lock lock(mutex);
    requests.clear();
}

// The caller holds the mutex. Every pass queues a request for each voice with a valid handle,
// whether or not its notes changed.
void CAsyncSoundSamplePlayer::decideLocked(double now, double &lastNotifyTime, bool fullStep)
{
    // With start time 10, factor 2 and start clock 100, clock 103 gives 16. Before the start clock
    // the position stays at the start time.
    double t = std::max(startTime + tempoFactor * (now - startClock), startTime);
    const double lo = std::max(loopStart, 0.0);
    if (loopEnd > lo) {
        const double len = loopEnd - lo;
        // In a loop from 4 to 8, position 17 becomes 5. A position before the loop is wrapped in
        // too: 2 gives remainder -2, corrected to 2, hence 6. A loop end not above the start means
        // no loop.
        double rem = std::fmod(t - lo, len);
        if (rem < 0.0)
            rem += len;
        t = lo + rem;
    }
    // The notes are those of half a sub-step ahead (see SUB_STEP_MS); the
    // position reported is the moment itself.
    double tNotes = t + tempoFactor * HALF_SUB_STEP_SEC;
    // Keeps the look-ahead from reaching notes beyond the loop's end.
    if (loopEnd > lo)
        tNotes = std::min(tNotes, loopEnd);
    const double r = tempoMap ? tempoMap->timeToRhythmT(tNotes) : tNotes;
    bool allPassed = true;
    for (int i = 0; i < voiceHandles.size(); ++i) {
        if (voiceHandles[i] < 0)
            continue;
        const CSoundSampleEventList *list = eventLists.value(i);
        requests.push_back(Request{now + requestDelay, voiceHandles[i], nClass, r,
                                   list ? eventListSampleAt(*list, r) : CSoundSample()});
        // A voice without events never holds back the finish. A loop that ends before the last
        // event keeps this false, so playing goes on.
        if (list && !list->isEmpty() && list->lastKey() > r)
            allPassed = false;
    }
    if (fullStep && now >= lastNotifyTime + notifyInterval) {
        notifications.push_back(Notification{false, now + notifyDelay, t});
        lastNotifyTime = now;
    }
    // Switching to mode 2 makes the finish reported once per playAuto, while positions and
    // requests continue.
    if (allPassed && m_mode != 2) {
        notifications.push_back(Notification{true, now + notifyDelay, 0.0});
        m_mode = 2;
    }
}

// Collects under the lock and emits after releasing it, so a slow slot does not block other
// threads. A flush sends all note events at once but no position reports; those are cleared at the
// next start.
void CAsyncSoundSamplePlayer::emitDue(double now, int m, bool flush)
{
    std::vector<Notification> dueNotes;
    std::vector<NoteEvent> dueEvents;
    {
        Lock lock(mutex);
        if (m == 0 && !flush) {
            notifications.clear();
        } else if (!flush) {
            while (!notifications.empty() && notifications.front().time <= now) {
                dueNotes.push_back(notifications.front());
                notifications.pop_front();
            }
        }
        while (!noteEvents.empty() && (flush || noteEvents.front().time <= now)) {
            dueEvents.push_back(noteEvents.front());
            noteEvents.pop_front();
        }
    }
    for (const Notification &n : dueNotes) {
        if (n.finished)
            emit si_finished();
        else
            emit si_playPos(n.position);
    }
    for (const NoteEvent &e : dueEvents) {
        if (e.kind == NoteOnEvent)
            emit si_noteOn(e.voiceHandle, e.note, e.velocity, e.userData, e.userDouble);
        else
            emit si_noteOff(e.voiceHandle, e.note);
    }
}

void CAsyncSoundSamplePlayer::serveRequests(CSoundSamplePlayer &player, double now, void *ud,
                                            CSoundSampleCallback cb)
{
    for (;;) {
        Request req;
        {
            Lock lock(mutex);
            if (requests.empty() || requests.front().time > now)
                return;
            // Copied and left in the queue until it is served. Elsewhere requests are only
            // appended while the loop runs, so the front removed below is still this one.
            req = requests.front();
        }
        if (cb)
            cb(ud, req.voiceHandle, req.nClass, req.rhythmT, req.notes);
        player.setNotes({req.voiceHandle}, {req.notes});
        Lock lock(mutex);
        requests.pop_front();
    }
}

void CAsyncSoundSamplePlayer::addStepTime(double sec)
{
    const qint64 ns = qint64(sec * 1e9);
    m_stepCount.fetch_add(1);
    m_stepNanos.fetch_add(ns);
    qint64 max = m_stepMaxNanos.load();
    // A failed exchange loads the current maximum into max, so the loop ends as soon as another
    // thread has stored one at least as large.
    while (ns > max && !m_stepMaxNanos.compare_exchange_weak(max, ns)) {
    }
}

CAsyncSoundSamplePlayer::StepTimes CAsyncSoundSamplePlayer::stepTimes() const
{
    // Three separate reads, so a pass finishing in between may be counted in one value and not yet
    // in another.
    StepTimes t;
    t.steps = m_stepCount.load();
    t.totalSec = m_stepNanos.load() / 1e9;
    t.maxSec = m_stepMaxNanos.load() / 1e9;
    return t;
}

void CAsyncSoundSamplePlayer::resetStepTimes()
{
    m_stepCount = 0;
    m_stepNanos = 0;
    m_stepMaxNanos = 0;
}
