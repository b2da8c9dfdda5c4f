#pragma once
// The editor of one recognition document: it runs the finishing, the note
// recognition of every voice whose recognition is switched on, which turns the
// document's recognition input (tone areas, recognition parameters, voice
// settings, beat table, key) into the tones of the tone table. A run works in
// the background on Qt's global thread pool while the GUI goes on; its result
// is installed on the GUI thread when it ends. One run at a time; a stopped or
// cancelled run installs nothing.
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

    // The history (its undoable steps come later): the current step's index,
    // the steps' names, and the saved marker, which clears the document's
    // modified flag.
    int currentIndex() const { return m_currentIndex; }
    QStringList stepNames() const { return QStringList(); }
    void setSaved();

    // Starts a run unless one is active.
    void startFinishing();
    // startFinishing, then waits for the run's end while processing events
    // other than user input, so the GUI stays painted but takes no input.
    void finishAndWait();
    // Cancels an active run, waits for it and ends it without its result.
    void stopFinishing();

signals:
    void si_finishingChanged(bool bFinishing);
    void si_finishingProgressChanged(double dProgress);

public slots:
    // The end of a run (and of a stopped one): installs the result of a run
    // that was not cancelled, then ends the run.
    void on_finished();
    void on_finishingProgressChanged(double dProgress);

private:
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
    int m_currentIndex = 0;
    int m_savedIndex = 0;
};
