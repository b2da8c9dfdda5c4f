/*
 * Stands in for the dialogs while a recording becomes a recognition document, and turns what it
 * observed into timings and JSON. parse() has to come before connectKernel(), because the options
 * decide there whether the new-project request gets an answer. connectKernel() supplies the
 * progress objects and keeps their shared records, while connectDoc() notes finishing runs and
 * change masks. addSeconds() and addJson() read these members afterwards. The connected slots
 * capture this object, so it must outlive the signals they serve.
 */
#include "DocumentRun.h"

#include "ProgramClock.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogDocCom.h"
#include "kernel/recogDoc/RecogEditor.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace {

// The steps of the new-project group as the tool's seconds name them.
const char *const STEP_NAMES[][2] = {{"SPEC", "spectrum"}, {"CARPET", "carpet"}, {"TUNE", "stdPitch"},
                                     {"KEY", "key"},       {"ONSETS", "toneAreas"}};
// LOAD and DIALOG are compared by name below; the chosen word also goes whole to the work group,
// so a respelled entry has to change in those places too.
const QStringList CANCEL_STEPS{"LOAD", "DIALOG", "SPEC", "CARPET", "TUNE", "KEY", "ONSETS"};

QJsonObject recordJson(const HeadlessWorkRecord &r)
{
    QJsonObject o{{"text", r.text}, {"progress", r.progress}};
    // An unnamed record gets no "name" key at all, rather than an empty one.
    if (!r.name.isEmpty())
        o["name"] = r.name;
    return o;
}

} // namespace

DocumentRun::DocumentRun()
    : m_firstOpt("first", "First sample of the analysed area (the new-project answer).", "N"),
      m_lastOpt("last", "Last sample of the analysed area (the new-project answer).", "N"),
      m_singingOpt("singing", "Answer the new-project request: the recording holds singing."),
      m_karaokeOpt("karaoke", "Answer the new-project request: singing in the stereo centre, removed (karaoke)."),
      m_cancelOpt("cancel-at", "Cancel at LOAD, DIALOG, SPEC, CARPET, TUNE, KEY or ONSETS.", "STEP")
{
}

void DocumentRun::addTo(QCommandLineParser &parser) const
{
    for (const QCommandLineOption &o : {m_firstOpt, m_lastOpt, m_singingOpt, m_karaokeOpt, m_cancelOpt})
        parser.addOption(o);
}

bool DocumentRun::parse(const QCommandLineParser &parser, QString *error)
{
    // An option that is not given counts as success and leaves has false, so the default bound is
    // used later. A given but malformed value ends the parse with the message.
    auto sample = [&](const QCommandLineOption &opt, bool &has, qint64 &value) {
        if (!parser.isSet(opt))
            return true;
        bool ok = false;
        value = parser.value(opt).toLongLong(&ok);
        has = ok;
        if (!ok)
            *error = "marisco-analyze: --" + opt.names().first() + " needs a sample number";
        return ok;
    };
    if (!sample(m_firstOpt, m_hasFirst, m_first) || !sample(m_lastOpt, m_hasLast, m_last))
        return false;
    m_karaoke = parser.isSet(m_karaokeOpt);
    // Karaoke implies singing, so --karaoke alone sets both flags.
    m_singing = parser.isSet(m_singingOpt) || m_karaoke;
    if (parser.isSet(m_cancelOpt)) {
        m_cancelAt = parser.value(m_cancelOpt);
        if (!CANCEL_STEPS.contains(m_cancelAt)) {
            *error = "marisco-analyze: --cancel-at needs one of " + CANCEL_STEPS.join(", ");
            return false;
        }
    }
    // Cancelling at DIALOG needs the slot as well, since the refusal is itself an answer.
    // Cancelling at another step does not connect it.
    m_answer = m_hasFirst || m_hasLast || m_singing || m_cancelAt == "DIALOG";
    return true;
}

void DocumentRun::connectKernel(Kernel &kernel)
{
    // The signal hands over its pointer by reference, so the slot has to fill it before the emit
    // returns. A direct connection guarantees that; a queued one would run too late.
    QObject::connect(
        &kernel, &Kernel::si_createBackgrWorkProt, &kernel,
        [this](const QString &text, CBackgrWorkProt *&prot) {
            auto *p = new HeadlessWorkProt(QString(), text, m_cancelAt == "LOAD");
            // The shared record is held here apart from the protocol object, so its times can
            // still be read once that object is gone.
            m_load = p->record();
            prot = p;
        },
        Qt::DirectConnection);
    QObject::connect(
        &kernel, &Kernel::si_createBackgrWorkGroup, &kernel,
        [this](const QString &text, CBackgrWorkGroup *&group) {
            auto *g = new HeadlessWorkGroup(text, m_cancelAt);
            m_group = g->record();
            group = g;
        },
        Qt::DirectConnection);
    if (m_answer)
        QObject::connect(
            kernel.recogDocCom(), &RecogDocCom::si_createFromAudioFile, &kernel,
            [this](RecogContentInfo &info) { answerNewProject(info); }, Qt::DirectConnection);
}

void DocumentRun::answerNewProject(RecogContentInfo &info)
{
    if (m_cancelAt == "DIALOG") {
        info.accepted = false;
        return;
    }
    // A bound that was not given keeps the value already in the request, so --first alone moves
    // just the start.
    const qint64 first = m_hasFirst ? m_first : info.analysis.firstSample;
    const qint64 last = m_hasLast ? m_last : info.analysis.lastSample;
    const qint64 samples = info.audio.numSamples;
    // The last sample is inclusive and the area needs at least two samples. With 1000 samples, 0
    // to 999 passes, while 0 to 1000 and 5 to 5 are refused. The comparison is done in 64 bits
    // before the narrowing below, which could otherwise wrap a huge value into the valid range.
    if (first < 0 || last > samples - 1 || first >= last) {
        m_answerError = QString("marisco-analyze: --first and --last need 0 <= first < last <= %1").arg(samples - 1);
        info.accepted = false;
        return;
    }
    info.analysis.firstSample = qint32(first);
    info.analysis.lastSample = qint32(last);
    // As the new-project dialog answers: one spectrum channel, karaoke only
    // for singing in its karaoke mode.
    info.audio.singing = m_singing;
    info.analysis.karaoke = m_karaoke ? 1 : 0;
    info.analysis.numChannels = 1;
}

void DocumentRun::connectDoc(RecogDoc &doc)
{
    RecogEditor *editor = doc.editor();
    // A new run overwrites the start time and its end the end time, so the seconds describe the
    // latest run while m_runs counts them all.
    QObject::connect(editor, &RecogEditor::si_finishingChanged, editor, [this, editor](bool finishing) {
        if (finishing) {
            ++m_runs;
            m_runStartSec = getTimeSec();
        } else {
            m_runEndSec = getTimeSec();
            m_progress = editor->finishingProgress();
        }
    });
    QObject::connect(&doc, &AbstractDoc::si_changed, &doc, [this](int mask) { m_changed.append(mask); });
}

// QJsonObject sorts its keys, so order carries the sequence of the steps separately. Both are
// filled together in add(), which keeps them in step.
void DocumentRun::addSeconds(QJsonObject &seconds, QStringList &order) const
{
    auto add = [&](const QString &name, double from, double to) {
        // A negative time marks a moment that has not come, as the initial -1.0 of the run times
        // does; the entry is then left out.
        if (from < 0.0 || to < 0.0)
            return;
        seconds[name] = to - from;
        order << name;
    };
    if (m_load) {
        add("load", m_load->createdSec, m_load->deletedSec);
        if (m_group)
            add("checksum", m_load->deletedSec, m_group->createdSec);
    }
    if (!m_group)
        return;
    // The steps are chained: each begins where the one before ended. With a start at 2.0 and tasks
    // done at 3.5 and 4.0, the spectrum took 1.5 s and the carpet 0.5 s. If a task has a negative
    // doneSec, its own entry and the next one drop out. Tasks beyond the named steps are ignored.
    double from = m_group->startedSec;
    for (int i = 0; i < m_group->tasks.size() && i < int(std::size(STEP_NAMES)); ++i) {
        const HeadlessWorkRecord &task = *m_group->tasks[i];
        add(STEP_NAMES[i][1], from, task.doneSec);
        from = task.doneSec;
    }
    // The beats have no task of their own; their time is the gap between the end of the work group
    // and the start of the run.
    add("beats", m_group->deletedSec, m_runStartSec);
    add("notes", m_runStartSec, m_runEndSec);
}

void DocumentRun::addJson(const RecogDoc &doc, QJsonObject &o) const
{
    const RecogContentInfo &ci = doc.contentInfo();
    const QJsonObject contentInfo{{"accepted", ci.accepted},
                                  {"fileName", ci.audio.fileName},
                                  {"absDir", ci.audio.absDir},
                                  {"relDir", ci.audio.relDir},
                                  {"md5", ci.audio.md5},
                                  {"channels", ci.audio.channels},
                                  {"numSamples", ci.audio.numSamples},
                                  {"sampleRate", ci.audio.sampleRate},
                                  {"singing", ci.audio.singing},
                                  {"firstSample", ci.analysis.firstSample},
                                  {"lastSample", ci.analysis.lastSample},
                                  {"karaoke", ci.analysis.karaoke},
                                  {"numChannels", ci.analysis.numChannels},
                                  {"windowSec", ci.analysis.windowSec},
                                  {"frameRate", ci.analysis.frameRate},
                                  {"maxFrq", ci.analysis.maxFrq},
                                  {"frameCount", ci.analysis.frameCount},
                                  {"binCount", ci.analysis.binCount}};
    o["document"] = QJsonObject{
        {"contentInfo", contentInfo},
        {"numChannels", doc.numChannels()},
        {"frameCount", doc.frameCount()},
        {"duration", doc.duration()},
        {"stdPitchFrq", doc.stdPitchFrq()},
        {"lowestPitch", doc.lowestPitch()},
        {"highestPitch", doc.highestPitch()},
        {"numKeys", doc.numKeys()},
        {"playCursor", doc.playCursor()},
        {"playStart", doc.playStart()},
        {"voices", doc.numVoices()},
        {"exportSettings",
         QJsonObject{{"title", doc.exportSettings().title}, {"fileName", doc.exportSettings().fileName}}}};
    // Without a load record the key is missing, whereas "workGroup" is written even when its array
    // is empty.
    if (m_load)
        o["loadProtocol"] = recordJson(*m_load);
    QJsonArray group;
    if (m_group)
        for (const auto &task : m_group->tasks)
            group.append(recordJson(*task));
    o["workGroup"] = group;
    QJsonArray changed;
    for (int mask : m_changed)
        changed.append(mask);
    o["finishing"] = QJsonObject{{"runs", m_runs}, {"progress", m_progress}, {"changed", changed}};
}
