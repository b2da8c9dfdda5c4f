#pragma once
// The note sequencer: a high-priority thread that every 10 ms decides, per voice, at
// which musical moment playback stands (automatic play; the note sets are looked at
// in sub-steps of 5 ms between, so a note starts within a few milliseconds of its
// moment rather than up to two steps late) or takes explicit requests
// (sample mode: the cursor a user moves), asks a callback which notes sound there,
// and hands the answer to a CSoundSamplePlayer, which sends the differences to the
// sound module. Positions, the end of automatic play and every note change are
// reported as signals, each delayed so that it coincides with what is heard.
//
// Threads: playAuto, playSample, stop, setModule and setCallback belong to the GUI
// thread and hand over through the recursive mutex. The callback, the sample player
// and the module calls run on the sequencer thread without the mutex; the signals
// are emitted from that thread.
#include "kernel/sound/CSoundSample.h"

#include <QThread>
#include <QVector>

#include <atomic>
#include <deque>
#include <mutex>

class CTempoMap;
class CSoundSamplePlayer;

namespace VltHelper {
class ScoreSound;
}

// The note provider: fills sample with the notes of voice hVoice at rhythm time
// dRhythmT. Called on the sequencer thread.
using CSoundSampleCallback = void (*)(void *pUserData, int hVoice, int nClass, double dRhythmT,
                                      CSoundSample &sample);

class CAsyncSoundSamplePlayer : public QThread
{
    Q_OBJECT
public:
    explicit CAsyncSoundSamplePlayer(QObject *parent = nullptr);
    // Stops the thread.
    ~CAsyncSoundSamplePlayer() override;

    // Stops a running thread, then stores the module (not owned).
    void setModule(VltHelper::ScoreSound *module);
    void setCallback(void *userData, CSoundSampleCallback callback);

    // Automatic play from startTime (document seconds) at tempoFactor (> 0), looping
    // over [loopStart, loopEnd) when loopEnd lies above max(loopStart, 0). One event
    // list per voice handle (neither list empty, same sizes; the lists and the tempo
    // map are not owned and must live while playing). startClock is the program
    // clock at startTime; requests follow their decision by requestDelay, reports by
    // notifyDelay, positions come at least notifyInterval apart.
    void playAuto(double startTime, double tempoFactor, double loopStart, double loopEnd, const CTempoMap *tempoMap,
                  const QVector<int> &voiceHandles, const QVector<const CSoundSampleEventList *> &eventLists,
                  double startClock, double requestDelay, double notifyDelay, int nClass, double notifyInterval);
    // Sample mode: the notes of a voice at rhythm time rhythmT, due at program-clock
    // time; note reports follow by noteDelay. Nothing for a negative handle.
    void playSample(int voiceHandle, const CSoundSample &notes, double time, int nClass, double rhythmT,
                    double noteDelay);
    // Ends the thread: every note off, the remaining note reports at once.
    void stop();

    // 0 sample mode, 1 automatic play, 2 automatic play past the end of the lists.
    int mode() const;

    // The work of the steps so far (the sleeps not counted), for benchmarks.
    struct StepTimes
    {
        qint64 steps = 0;
        double totalSec = 0.0;
        double maxSec = 0.0;
    };
    StepTimes stepTimes() const;
    void resetStepTimes();

signals:
    void si_playPos(double dTime);
    void si_finished();
    void si_noteOn(int hVoice, int nNote, int nVel, int nUserData, double dUserData);
    void si_noteOff(int hVoice, int nNote);

public slots:
    // Connected directly to the sample player: sequencer thread.
    void on_noteOn(int hVoice, int nNote, int nVel, int nUserData, double dUserData);
    void on_noteOff(int hVoice, int nNote);

protected:
    void run() override;

private:
    struct Request
    {
        double time = 0.0;
        int voiceHandle = -1;
        int nClass = 0;
        double rhythmT = 0.0;
        CSoundSample notes;
    };

    struct Notification
    {
        bool finished = false;
        double time = 0.0;
        double position = 0.0;
    };

    enum NoteEventKind { NoteOnEvent = 2, NoteOffEvent = 3 };

    struct NoteEvent
    {
        int kind = NoteOnEvent;
        double time = 0.0;
        int voiceHandle = -1;
        int note = 0;
        int velocity = 80;
        int userData = 0;
        double userDouble = 0.0;
    };

    // Step 2 of the thread (automatic play), under the mutex.
    // fullStep: a whole step has passed since the last position report was
    // considered; sub-steps in between only make note requests.
    void decideLocked(double now, double &lastNotifyTime, bool fullStep);
    // Emits what is due (all when flush), outside the mutex.
    void emitDue(double now, int mode, bool flush);
    // Serves the requests that are due, in order.
    void serveRequests(CSoundSamplePlayer &player, double now, void *userData, CSoundSampleCallback callback);
    void startThread();
    void addStepTime(double sec);

    VltHelper::ScoreSound *module = nullptr;
    void *userData = nullptr;
    CSoundSampleCallback callback = nullptr;
    std::deque<Request> requests;
    std::deque<Notification> notifications;
    std::deque<NoteEvent> noteEvents;
    int m_mode = 0;
    double noteDelay = 0.0;
    double startTime = 0.0;
    double tempoFactor = 1.0;
    double loopStart = 0.0;
    double loopEnd = -1.0;
    double startClock = 0.0;
    double requestDelay = 0.0;
    double notifyDelay = 0.0;
    int nClass = 0;
    double notifyInterval = 0.0;
    const CTempoMap *tempoMap = nullptr;
    QVector<int> voiceHandles;
    QVector<const CSoundSampleEventList *> eventLists;
    bool stopRequested = false;
    // A standard recursive mutex: the thread sanitizer sees its locking.
    mutable std::recursive_mutex mutex;

    std::atomic<qint64> m_stepCount{0};
    std::atomic<qint64> m_stepNanos{0};
    std::atomic<qint64> m_stepMaxNanos{0};
};
