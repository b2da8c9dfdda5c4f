/*
 * Drives a document manager from the command line and stands in for the user where the program
 * would ask about a recording. parse stores the options; connectKernel has to run before openAll
 * if questions raised during opening are to get the scripted answers. finish and save then work on
 * the manager's current document, finish first so that the saved project holds its result. Each
 * question and its answer is recorded on the way, and the two JSON methods report these records
 * and the state of the open documents.
 */
#include "ProjectRun.h"

#include "kernel/DocManager.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogDocCom.h"
#include "kernel/recogDoc/RecogEditor.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QTextStream>

namespace {

// Compared with exact case, so "force" is refused. The error message in parse is built from this
// same list.
const QStringList ANSWERS{"SELECT", "FORCE", "CANCEL"};

} // namespace

ProjectRun::ProjectRun()
    : m_saveOpt("save", "Save the current document as a project (.vltmr).", "FILE"),
      m_answerOpt("answer",
                  "Answer a question about a project's recording: SELECT, FORCE or CANCEL (repeatable, in order; "
                  "past them CANCEL).",
                  "A"),
      m_selectOpt("select", "The file chosen when a recording is selected by hand (repeatable, in order; past them "
                            "none).", "FILE"),
      m_refinishOpt("refinish", "Run the finishing (note recognition) once more on the current document."),
      m_examplesOpt("examples", "Print the example recordings as JSON and end.")
{
}

void ProjectRun::addTo(QCommandLineParser &parser) const
{
    for (const QCommandLineOption &o : {m_saveOpt, m_answerOpt, m_selectOpt, m_refinishOpt, m_examplesOpt})
        parser.addOption(o);
}

bool ProjectRun::parse(const QCommandLineParser &parser, QString *error)
{
    m_save = parser.value(m_saveOpt);
    m_answers = parser.values(m_answerOpt);
    for (const QString &a : m_answers)
        if (!ANSWERS.contains(a)) {
            *error = "marisco-analyze: --answer needs one of " + ANSWERS.join(", ");
            return false;
        }
    m_selects = parser.values(m_selectOpt);
    m_refinish = parser.isSet(m_refinishOpt);
    m_examples = parser.isSet(m_examplesOpt);
    // value() is empty both for an absent option and for an empty file name. Only isSet tells them
    // apart, and save later takes an empty m_save as nothing to write.
    if (parser.isSet(m_saveOpt) && m_save.isEmpty()) {
        *error = "marisco-analyze: --save needs a file name";
        return false;
    }
    return true;
}

QStringList ProjectRun::withoutModuleDir(const QStringList &arguments)
{
    QStringList kept;
    // Only the form with "=" is dropped; the other arguments keep their order.
    for (const QString &a : arguments)
        if (!a.startsWith(QLatin1String("-moduleDir=")))
            kept << a;
    return kept;
}

void ProjectRun::printExamples(const DocManager &manager, QTextStream &out)
{
    QJsonArray list;
    for (const DocManager::ExampleFile &e : manager.exampleFiles())
        list.append(QJsonObject{{"path", e.path}, {"title", e.title}, {"md5", e.md5}, {"singing", e.singing}});
    out << QJsonDocument(QJsonObject{{"examples", list}}).toJson(QJsonDocument::Compact) << "\n";
}

// Both handlers capture this, and the connections last as long as the kernel and its messenger, so
// this object must still exist whenever a question can come. The connections are direct because
// the answer goes back through the signal's reference argument and must be there when the emit
// returns.
void ProjectRun::connectKernel(Kernel &kernel)
{
    // The tool always answers, as a user in front of the dialogs would.
    QObject::connect(
        kernel.recogDocCom(), &RecogDocCom::si_queryAudioFile, &kernel,
        [this](RecogDocComQueryAudioFile &q) {
            // The number of questions recorded so far is the index of the next answer, so the
            // lookup has to come before the append. With FORCE and SELECT given, the first
            // question finds size 0 and gets FORCE, the second gets SELECT, and the third gets
            // CANCEL.
            q.answer = m_queries.size() < m_answers.size() ? m_answers[m_queries.size()] : QString("CANCEL");
            m_queries.append(QJsonObject{{"info", q.info},
                                         {"details", q.details},
                                         {"selectText", q.selectText},
                                         {"allowForce", q.allowForce},
                                         {"answer", q.answer}});
        },
        Qt::DirectConnection);
    QObject::connect(
        kernel.recogDocCom(), &RecogDocCom::si_selectAudioFile, &kernel,
        [this](QString &path) {
            // The same string brings the suggestion in and takes the choice out, so the suggestion
            // is copied before it is overwritten.
            const QString suggestion = path;
            path = m_selections.size() < m_selects.size() ? m_selects[m_selections.size()] : QString();
            m_selections.append(QJsonObject{{"suggestion", suggestion}, {"answer", path}});
        },
        Qt::DirectConnection);
}

bool ProjectRun::openAll(DocManager &manager, const QStringList &files,
                         const std::function<void(RecogDoc &)> &prepare, QString *error)
{
    // The preparer holds a reference to prepare, which is sure to be valid only during this call.
    // Both ways out therefore reset it; a new return in between must do so too.
    manager.setDocPreparer([&prepare](AbstractDoc *doc) {
        if (auto *recog = qobject_cast<RecogDoc *>(doc))
            prepare(*recog);
    });
    // The first failure ends the loop. Files after it are not tried, and those opened before it
    // are not closed here.
    for (const QString &file : files)
        if (!manager.openDoc(file)) {
            *error = manager.lastError();
            manager.setDocPreparer(nullptr);
            return false;
        }
    manager.setDocPreparer(nullptr);
    return true;
}

void ProjectRun::finish(DocManager &manager)
{
    auto *doc = qobject_cast<RecogDoc *>(manager.currDoc());
    if (doc && m_refinish)
        doc->editor()->finishAndWait();
}

bool ProjectRun::save(DocManager &manager, QString *error)
{
    auto *doc = qobject_cast<RecogDoc *>(manager.currDoc());
    // No recognition document means nothing to save, which counts as success, as does a missing
    // --save.
    if (!doc)
        return true;
    if (!m_save.isEmpty() && !manager.saveDoc(doc, m_save)) {
        *error = manager.lastError();
        return false;
    }
    return true;
}

void ProjectRun::addDocumentJson(const DocManager &manager, QJsonObject &o) const
{
    const AbstractDoc *doc = manager.currDoc();
    if (!doc)
        return;
    // Starts from the "document" object already in o, so keys put there earlier survive. toObject
    // gives a copy, which is why it is stored back below.
    QJsonObject d = o["document"].toObject();
    d["fileName"] = doc->fileName();
    d["named"] = doc->isNamed();
    d["example"] = doc->isExample();
    d["modified"] = doc->isModified();
    d["displayName"] = doc->displayName();
    o["document"] = d;
    if (auto *recog = qobject_cast<const RecogDoc *>(doc))
        o["editor"] = QJsonObject{{"names", QJsonArray::fromStringList(recog->editor()->stepNames())},
                                  {"current", recog->editor()->currentIndex()}};
    QJsonArray docs;
    // The current document is found by comparing pointers, so two entries with the same name are
    // still told apart.
    for (const AbstractDoc *open : manager.docs())
        docs.append(QJsonObject{
            {"fileName", open->fileName()}, {"displayName", open->displayName()}, {"current", open == doc}});
    o["documents"] = docs;
}

void ProjectRun::addAnswerJson(QJsonObject &o) const
{
    // Both arrays are written even when empty, so a reader can rely on the keys.
    o["queries"] = m_queries;
    o["selections"] = m_selections;
}
