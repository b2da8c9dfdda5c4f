#pragma once
// The editor of one recognition document: it keeps the undo history of the
// document's operations (at most maxSteps named steps) and runs the finishing,
// the note
// recognition of every voice whose recognition is switched on, which turns the
// document's recognition input (tone areas, recognition parameters, voice
// settings, beat table, key) into the tones of the tone table. A run works in
// the background on Qt's global thread pool while the GUI goes on; its result
// is installed on the GUI thread when it ends. One run at a time; a stopped or
// cancelled run installs nothing.
//
// Operations that change the recognition input (finish kind 0) start a new
// run; operations on the finished tones (kind 1) are refused while one is
// active. Where the history switches between the two, a RecogOpFinish holding
// the finished tones is recorded, so undo and redo restore finished tones
// without recognising them again and without losing hand edits.
//
// The document creates and owns its editor. Everything here runs on the GUI
// thread except the run's work, which takes no document lock: it reads the
// tone areas (which guard themselves) and copies of the settings taken when
// the run starts, and writes only the editor's results.
#include "wave/CTempoMap.h"
#include "wave/NeuroRecog.h"
#include "wave/RecogParams.h"
#include "wave/VoiceRecogSettings.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVector>

class CBackgrWorkProtWorker;
class RecogDoc;
class RecogOp;
class RecogSel;
template <typename T>
class QFutureWatcher;

class RecogEditor : public QObject
{
    Q_OBJECT
public:
    explicit RecogEditor(RecogDoc *doc);
    // Stops an active run without taking its result.
    ~RecogEditor() override;
    RecogEditor(const RecogEditor &) = delete;
    RecogEditor &operator=(const RecogEditor &) = delete;

    bool isFinishing() const { return m_finishing; }
    // Progress of the active (or the last) run, 0 to 1.
    double finishingProgress() const { return m_progress; }

    static constexpr int maxSteps = 100;

    // ---- recording (GUI thread)
    // Starts recording op (owned from now on) and prepares a finish
    // operation when the history switches finish kinds with it.
    void beginOp(RecogOp *op);
    // Applies the recorded operation with its current new values; sel gets
    // the selection after it (without the tones a following run replaces).
    // valid is the operation's last update result. An operation on the
    // finished tones during a run is a fatal internal error.
    void updateOp(bool valid, RecogSel &sel);
    // Ends the recording: a valid one becomes a step of that name, an invalid
    // one is deleted.
    void commit(const QString &name);
    // beginOp, updateOp (valid true, or as given) and commit.
    void doOp(RecogOp *op, const QString &name, RecogSel &sel);
    void doOpChecked(RecogOp *op, const QString &name, bool valid, RecogSel &sel);

    // ---- history (GUI thread)
    // Undoes or redoes to index (clamped into 0..number of steps); sel gets
    // the selection to show. Nothing happens at the current index.
    void undoRedoTo(int index, RecogSel &sel);
    // The name of the step undo (redo) would take back (do again); false and
    // an empty text when there is none. name may be null.
    bool undoName(QString *name) const;
    bool redoName(QString *name) const;
    QStringList stepNames() const;
    int stepCount() const { return m_steps.size(); }
    // The number of applied steps; steps from here on can be redone.
    int currentIndex() const { return m_current; }
    // The applied-step count of the last save, -1 when that state has left the
    // history.
    int savedIndex() const { return m_saved; }
    // The document was saved at the current step: its modified flag clears.
    void setSaved();

    // Starts a run unless one is active.
    void startFinishing();
    // startFinishing, then waits for the run's end while processing events
    // other than user input, so the GUI stays painted but takes no input.
    void finishAndWait();
    // Cancels an active run, waits for it and ends it without its result.
    void stopFinishing();

signals:
    void si_undoRedoChanged();
    void si_undoRedoDone();
    void si_finishingChanged(bool bFinishing);
    void si_finishingProgressChanged(double dProgress);

public slots:
    // The end of a run (and of a stopped one): installs the result of a run
    // that was not cancelled, then ends the run.
    void on_finished();
    void on_finishingProgressChanged(double dProgress);

private:
    struct Step
    {
        QString name;
        QVector<RecogOp *> ops;
    };

    // The last operation before the current index whose finish kind is not
    // neutral: its step and its place there; false when there is none.
    bool lastRelevantOp(int &step, int &index) const;
    void pushStep(const Step &step);
    static void deleteStep(Step &step);
    // Playback around an operation; nothing while no sound manager exists.
    int soundState() const;
    void stopSound();
    void restoreSound(int state);

    // What a run reads besides the tone areas, copied when it starts.
    struct FinishingInput
    {
        RecogParams params;
        QVector<VoiceRecogSettings> voices;
        int firstBeatTick = 0;
        CTempoMap tempoMap;
        int keyFifths = 0;
        bool research = false;
    };

    // The run's work on a pool thread.
    void finishingWork(const FinishingInput &input, CBackgrWorkProtWorker *worker);
    void installResults();

    RecogDoc *m_doc;
    bool m_finishing = false;
    CBackgrWorkProtWorker *m_worker = nullptr;
    QFuture<void> m_future;
    QFutureWatcher<void> *m_watcher = nullptr;
    // Counts the runs, so that a progress report still queued from a stopped
    // run is not taken for one of the next.
    quint64 m_run = 0;
    // Written by the run's work, read on the GUI thread only after it ended; the
    // run sets m_workDone last, under the hand-over lock the GUI thread takes first.
    QVector<QVector<NeuroRecogTone>> m_results;
    QVector<NeuroRecogPitchPaths> m_researchResult;
    bool m_workDone = false;
    double m_progress = 0.0;
    QVector<Step> m_steps;
    int m_current = 0;
    int m_saved = 0;
    RecogOp *m_recordedOp = nullptr;
    bool m_valid = false;
    RecogOp *m_finishOp = nullptr;
};
