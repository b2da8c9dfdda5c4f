#include "kernel/recogDoc/RecogEditor.h"

#include "CBackgrWorkProtWorker.h"
#include "kernel/recogDoc/RecogDoc.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>

namespace {

// Orders a run's start (its task and its copied input, built on the GUI thread
// inside QtConcurrent::run) before the pool thread's first read of them, and the
// run's results before the GUI thread takes them. The pool's queue lock and the
// future's end report live in Qt's uninstrumented code, so the thread sanitizer
// would not see either hand-over. Held only for an instant; a namespace-level
// mutex, because the pool thread must lock it before it reads its task.
std::mutex handOverMutex;

} // namespace

RecogEditor::RecogEditor(RecogDoc *doc) : m_doc(doc) {}

RecogEditor::~RecogEditor()
{
    stopFinishing();
}

void RecogEditor::startFinishing()
{
    if (m_finishing)
        return;
    m_doc->setResearchPathsValid(false);
    if (m_progress != 0.0) {
        m_progress = 0.0;
        emit si_finishingProgressChanged(0.0);
    }
    m_finishing = true;
    emit si_finishingChanged(true);

    // The settings are copied here rather than on the pool thread: the run then
    // reads nothing that the GUI thread may change while it works.
    FinishingInput input;
    input.params = m_doc->toneTable().params;
    input.voices = m_doc->voiceTable().recogValues();
    input.firstBeatTick = m_doc->beatTab().firstBeatTick();
    input.tempoMap = m_doc->beatTab().tempoMap();
    input.keyFifths = m_doc->toneTable().key.fifths;
    input.research = m_doc->researchPaths() != nullptr;

    m_worker = new CBackgrWorkProtWorker;
    const quint64 run = ++m_run;
    connect(m_worker, &CBackgrWorkProtWorker::si_progressChanged, this, [this, run](double p) {
        if (run == m_run && m_finishing)
            on_finishingProgressChanged(p);
    });
    m_workDone = false;
    CBackgrWorkProtWorker *worker = m_worker;
    {
        std::lock_guard<std::mutex> lock(handOverMutex);
        m_future = QtConcurrent::run([this, input, worker]() {
            { std::lock_guard<std::mutex> start(handOverMutex); }
            finishingWork(input, worker);
        });
    }
    m_watcher = new QFutureWatcher<void>(this);
    connect(m_watcher, &QFutureWatcher<void>::finished, this, &RecogEditor::on_finished);
    m_watcher->setFuture(m_future);
}

void RecogEditor::finishAndWait()
{
    startFinishing();
    while (m_finishing) {
        QThread::msleep(10);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void RecogEditor::stopFinishing()
{
    if (!m_finishing)
        return;
    m_worker->cancel();
    m_future.waitForFinished();
    on_finished();
}

void RecogEditor::finishingWork(const FinishingInput &input, CBackgrWorkProtWorker *worker)
{
    const bool done = m_doc->neuroRecog().doRecog(m_doc->toneAreas(), input.params, input.voices,
                                                  input.firstBeatTick, input.tempoMap, input.keyFifths, m_results,
                                                  worker, input.research ? &m_researchResult : nullptr);
    std::lock_guard<std::mutex> lock(handOverMutex);
    m_workDone = done;
}

void RecogEditor::on_finishingProgressChanged(double dProgress)
{
    if (dProgress == m_progress)
        return;
    m_progress = dProgress;
    emit si_finishingProgressChanged(dProgress);
}

void RecogEditor::on_finished()
{
    if (!m_finishing)
        return;
    // A stopped run may still have its watcher's report queued; it must not end
    // a later run.
    m_watcher->disconnect(this);
    bool workDone;
    {
        std::lock_guard<std::mutex> lock(handOverMutex);
        workDone = m_workDone;
    }
    if (workDone && !m_worker->isCanceled())
        installResults();
    m_finishing = false;
    emit si_finishingChanged(false);
    delete m_worker;
    m_worker = nullptr;
    m_watcher->deleteLater();
    m_watcher = nullptr;
}

void RecogEditor::installResults()
{
    if (QVector<NeuroRecogPitchPaths> *paths = m_doc->researchPaths()) {
        *paths = m_researchResult;
        m_doc->setResearchPathsValid(true);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_doc->toneMutex());
        RecogToneTable &table = m_doc->toneTable();
        const VoiceTable &voices = m_doc->voiceTable();
        const BeatTab &beatTab = m_doc->beatTab();
        const QVector<CQuantSettings> quant = voices.quantValues();
        const int count = std::min({table.voiceCount(), voices.numVoices(), int(m_results.size())});
        for (int v = 0; v < count; ++v) {
            if (!voices.voiceValuesAt(v).recog.active)
                continue;
            std::vector<RecogTone> &tones = table.tones(v);
            tones.clear();
            tones.reserve(size_t(m_results[v].size()));
            for (const NeuroRecogTone &n : m_results[v]) {
                RecogTone t;
                t.pitch = n.pitch;
                t.flag = n.alter;
                t.startFrame = n.startFrame;
                t.endFrame = n.endFrame;
                tones.push_back(t);
            }
            table.reindex(v, true, false);
            table.setRhythmTimes(v, beatTab, quant);
            table.reindex(v, false, true);
            table.calcAlignedTimes(v, beatTab);
        }
    }
    m_doc->rebuildQuantVoices();
    emit m_doc->si_changed(0x30);
}

void RecogEditor::setSaved()
{
    m_savedIndex = m_currentIndex;
    m_doc->setModified(false);
}
