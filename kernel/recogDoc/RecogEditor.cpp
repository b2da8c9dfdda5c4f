/*
 * Records operations as undoable steps and keeps the recognised tones in line with them. An edit
 * passes through beginOp, updateOp and commit in that order, while undoRedoTo replays stored steps
 * around m_current, the number of steps applied. Both paths stop a background run before they
 * change recognition input and start a new one afterwards. A run ends in on_finished, reached from
 * the watcher or directly from stopFinishing, and only there are its results put into the
 * document. m_finishing tells all of them whether a run is active.
 */
#include "kernel/recogDoc/RecogEditor.h"

#include "CBackgrWorkProtWorker.h"
#include "ToolsErr.h"
#include "kernel/Kernel.h"
#include "kernel/sound/SoundManager.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogOp.h"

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
    // Must come first: the pool thread uses this object and writes its result members until the
    // run has ended.
    stopFinishing();
    for (Step &step : m_steps)
        deleteStep(step);
    // Non-null only if a recording is still open; commit clears both pointers when the history
    // takes the operations over.
    delete m_recordedOp;
    delete m_finishOp;
}

// ---- recording

void RecogEditor::beginOp(RecogOp *op)
{
    // A recording left open is dropped, as an invalid one would be.
    delete m_recordedOp;
    delete m_finishOp;
    m_recordedOp = op;
    m_valid = false;
    m_finishOp = nullptr;
    if (op->finishKind() == RecogOp::FINISH_NEUTRAL)
        return;
    int step = 0, index = 0;
    if (!lastRelevantOp(step, index))
        return;
    const RecogOp *last = m_steps[step].ops[index];
    if (last->finishKind() == op->finishKind())
        return;
    // The selection fits the place commit gives this operation: after the last input operation in
    // its old step, or ahead of the new operation in the new step. It is created here because
    // updateOp will change the document.
    m_finishOp = new RecogOpFinish(m_doc, op->finishKind() == RecogOp::FINISH_TONES ? last->selAfter()
                                                                                    : op->selBefore());
}

void RecogEditor::updateOp(bool valid, RecogSel &sel)
{
    if (!m_recordedOp)
        return;
    const int state = soundState();
    if (m_recordedOp->stopSound())
        stopSound();
    const int kind = m_recordedOp->finishKind();
    // Checked before apply, so the tones are not edited while a run is about to replace them.
    if (kind == RecogOp::FINISH_TONES && m_finishing)
        ERR("RecogEditor::updateOp - No F-operation allowed during finishing process");
    // The old run works from input that is about to change, so it is ended before apply and its
    // result is discarded.
    if (kind == RecogOp::FINISH_INPUT)
        stopFinishing();
    m_recordedOp->apply(true);
    sel = m_recordedOp->selAfter();
    if (kind == RecogOp::FINISH_INPUT)
        sel.dropTonesOfRecogVoices(*m_doc);
    // updateOp may be called several times in one recording; the last call decides whether commit
    // keeps the operation.
    m_valid = valid;
    emit m_doc->si_changed(m_recordedOp->changeMask());
    restoreSound(state);
    if (kind == RecogOp::FINISH_INPUT)
        startFinishing();
}

void RecogEditor::commit(const QString &name)
{
    if (!m_recordedOp)
        return;
    if (!m_valid) {
        delete m_recordedOp;
        delete m_finishOp;
        m_recordedOp = nullptr;
        m_finishOp = nullptr;
        return;
    }
    Step step{name, {m_recordedOp}};
    if (m_finishOp) {
        int last = 0, index = 0;
        // Searched again because beginOp did not keep the position; it is still the same, as
        // pushStep has not run yet. Example: after input step [A], a tone edit B gives [A, F] and
        // [B], F being the finish operation. Undoing B then leaves the recognised tones standing.
        if (m_recordedOp->finishKind() == RecogOp::FINISH_TONES && lastRelevantOp(last, index))
            // The finished tones belong to the end of the kind-0 work.
            m_steps[last].ops.insert(index + 1, m_finishOp);
        else
            // Undoing the new step brings back the hand-edited tones.
            step.ops.prepend(m_finishOp);
    }
    // Cleared because the step now owns both; otherwise the next beginOp or the destructor would
    // delete them a second time.
    m_recordedOp = nullptr;
    m_finishOp = nullptr;
    pushStep(step);
    m_doc->setModified(m_current != m_saved);
    emit si_undoRedoChanged();
}

void RecogEditor::doOp(RecogOp *op, const QString &name, RecogSel &sel)
{
    doOpChecked(op, name, true, sel);
}

void RecogEditor::doOpChecked(RecogOp *op, const QString &name, bool valid, RecogSel &sel)
{
    beginOp(op);
    updateOp(valid, sel);
    commit(name);
}

bool RecogEditor::lastRelevantOp(int &step, int &index) const
{
    // Starts at the last applied step, so steps that were undone do not count: with m_current 3
    // the search begins at step 2.
    for (int s = std::min(m_current, int(m_steps.size())) - 1; s >= 0; --s) {
        const QVector<RecogOp *> &ops = m_steps[s].ops;
        for (int i = ops.size() - 1; i >= 0; --i) {
            if (ops[i]->finishKind() != RecogOp::FINISH_NEUTRAL) {
                step = s;
                index = i;
                return true;
            }
        }
    }
    return false;
}

void RecogEditor::pushStep(const Step &step)
{
    // A new step ends the possibility of redo, so the undone steps and their operations are
    // deleted.
    while (m_steps.size() > m_current) {
        deleteStep(m_steps.last());
        m_steps.removeLast();
    }
    // The saved state was among the steps just removed. With m_saved 5 and m_current 3 it can't be
    // reached again, and -1 never equals m_current, so the document stays modified until the next
    // save.
    if (m_current < m_saved)
        m_saved = -1;
    // When the history is full the oldest step goes and both indices shift down with it. A saved
    // index of 40 becomes 39; 0 becomes -1, as the state before the oldest step is lost.
    if (m_steps.size() >= maxSteps) {
        deleteStep(m_steps.first());
        m_steps.removeFirst();
        --m_current;
        if (m_saved >= 0)
            --m_saved;
    }
    m_steps.append(step);
    ++m_current;
}

void RecogEditor::deleteStep(Step &step)
{
    // Copies of a Step share the same operation pointers, so this may be called for only one of
    // them.
    qDeleteAll(step.ops);
    step.ops.clear();
}

// ---- history

void RecogEditor::undoRedoTo(int index, RecogSel &sel)
{
    const int target = std::clamp(index, 0, int(m_steps.size()));
    sel = RecogSel();
    if (target == m_current)
        return;
    const int state = soundState();
    int mask = 0;
    bool needRun = false;
    // Applies one operation in either direction. needRun follows the last operation that is not
    // neutral: changed input asks for a run, but finished tones restored after it make the run
    // unnecessary.
    auto replay = [&](RecogOp *op, bool redo) {
        if (op->stopSound())
            stopSound();
        if (op->finishKind() == RecogOp::FINISH_INPUT)
            stopFinishing();
        op->apply(redo);
        sel = redo ? op->selAfter() : op->selBefore();
        if (op->finishKind() == RecogOp::FINISH_INPUT)
            needRun = true;
        else if (op->finishKind() == RecogOp::FINISH_TONES)
            needRun = false;
        mask |= op->changeMask();
    };
    while (m_current < target) {
        for (RecogOp *op : m_steps[m_current].ops)
            replay(op, true);
        ++m_current;
    }
    while (m_current > target) {
        // Undo goes backwards through the operations too: a step [F, C] takes back C first and
        // then F, so each operation meets the state it left behind.
        const QVector<RecogOp *> &ops = m_steps[m_current - 1].ops;
        for (int i = ops.size() - 1; i >= 0; --i)
            replay(ops[i], false);
        --m_current;
    }
    if (needRun)
        sel.dropTonesOfRecogVoices(*m_doc);
    // One signal with the combined mask covers the whole jump, however many steps it crosses.
    emit m_doc->si_changed(mask);
    m_doc->setModified(m_current != m_saved);
    emit si_undoRedoChanged();
    restoreSound(state);
    if (needRun)
        startFinishing();
    emit si_undoRedoDone();
}

bool RecogEditor::undoName(QString *name) const
{
    const bool has = m_current > 0;
    if (name)
        *name = has ? m_steps[m_current - 1].name : QString();
    return has;
}

bool RecogEditor::redoName(QString *name) const
{
    const bool has = m_current < m_steps.size();
    if (name)
        *name = has ? m_steps[m_current].name : QString();
    return has;
}

QStringList RecogEditor::stepNames() const
{
    QStringList names;
    for (const Step &step : m_steps)
        names << step.name;
    return names;
}

// The sound manager's playback state is noted before an operation that must
// not run under playback and set back after it (a program without a sound
// manager plays nothing).
int RecogEditor::soundState() const
{
    SoundManager *sm = theKernel ? theKernel->soundManager() : nullptr;
    return sm ? int(sm->soundState()) : 0;
}

void RecogEditor::stopSound()
{
    if (SoundManager *sm = theKernel ? theKernel->soundManager() : nullptr)
        sm->setSoundState(SoundManager::SoundStop);
}

void RecogEditor::restoreSound(int state)
{
    SoundManager *sm = theKernel ? theKernel->soundManager() : nullptr;
    // Set only if the state differs, so playback that the operation did not stop goes on
    // undisturbed.
    if (sm && int(sm->soundState()) != state)
        sm->setSoundState(SoundManager::SoundState(state));
}

void RecogEditor::startFinishing()
{
    if (m_finishing)
        return;
    // The paths of the previous run no longer count; installResults marks them valid again.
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
    // The run number is captured by value. A report of run 4 delivered during run 5 finds m_run at
    // 5 and is ignored.
    connect(m_worker, &CBackgrWorkProtWorker::si_progressChanged, this, [this, run](double p) {
        if (run == m_run && m_finishing)
            on_finishingProgressChanged(p);
    });
    m_workDone = false;
    CBackgrWorkProtWorker *worker = m_worker;
    {
        std::lock_guard<std::mutex> lock(handOverMutex);
        // The task holds its own copy of input, as the local variable is gone before the work
        // ends.
        m_future = QtConcurrent::run([this, input, worker]() {
            { std::lock_guard<std::mutex> start(handOverMutex); }
            finishingWork(input, worker);
        });
    }
    m_watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture, so that the end of a very short run is not missed.
    connect(m_watcher, &QFutureWatcher<void>::finished, this, &RecogEditor::on_finished);
    m_watcher->setFuture(m_future);
}

void RecogEditor::finishAndWait()
{
    startFinishing();
    // m_finishing is cleared by on_finished, which the watcher calls through the event loop.
    // Without processEvents this loop would not end; the sleep keeps it from using a full core.
    while (m_finishing) {
        QThread::msleep(10);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void RecogEditor::stopFinishing()
{
    if (!m_finishing)
        return;
    // Cancelling first lets the work end early; waiting alone would last for the whole
    // recognition.
    m_worker->cancel();
    m_future.waitForFinished();
    // Called directly because the watcher's report would arrive only with later events, while
    // callers need the run ended on return. The worker is cancelled by now, so nothing is
    // installed.
    on_finished();
}

void RecogEditor::finishingWork(const FinishingInput &input, CBackgrWorkProtWorker *worker)
{
    // The tones go straight into m_results; the GUI thread does not read them until the run has
    // ended. A null last argument means no research paths are wanted.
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
    // Makes a second call harmless, since the worker and watcher are already gone by then.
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
    // Both tests are needed: the work may have completed just before the cancel came.
    if (workDone && !m_worker->isCanceled())
        installResults();
    m_finishing = false;
    emit si_finishingChanged(false);
    delete m_worker;
    m_worker = nullptr;
    // Not deleted at once, because this slot may be running inside the watcher's own finished
    // signal.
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
        // The lock covers only the table update; it is released before the quantised voices are
        // rebuilt and the change is signalled.
        std::lock_guard<std::recursive_mutex> lock(m_doc->toneMutex());
        RecogToneTable &table = m_doc->toneTable();
        const VoiceTable &voices = m_doc->voiceTable();
        const BeatTab &beatTab = m_doc->beatTab();
        const QVector<CQuantSettings> quant = voices.quantValues();
        // The results follow the voices as they were when the run started, so the smallest count
        // keeps every index valid in all three.
        const int count = std::min({table.voiceCount(), voices.numVoices(), int(m_results.size())});
        for (int v = 0; v < count; ++v) {
            // A voice without recognition keeps its present tones.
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
            // Needs the new tones in the table; the second reindex and the aligned times follow
            // once the rhythm times are set.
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
    // The modified flag is cleared in any case, but listeners hear of it only if the saved
    // position moved.
    const bool changed = m_saved != m_current;
    m_saved = m_current;
    m_doc->setModified(false);
    if (changed)
        emit si_undoRedoChanged();
}
