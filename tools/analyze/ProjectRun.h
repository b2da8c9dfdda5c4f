#pragma once
// The analysis tool's side of the document manager: it opens every file
// named through the manager in order (recordings become new projects,
// projects are read with their recording found again), answers the document
// messenger's questions about a project's recording as a user would (--answer,
// --select, used in order; past them it cancels), runs one more finishing run
// (--refinish), saves the current document (--save) and lists the example
// recordings (--examples). "-moduleDir=DIR" sets the module folder as the
// program takes it.
#include <QCommandLineOption>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <functional>

class DocManager;
class Kernel;
class QCommandLineParser;
class QTextStream;
class RecogDoc;

class ProjectRun
{
public:
    ProjectRun();
    void addTo(QCommandLineParser &parser) const;
    // False with the message for a malformed value.
    bool parse(const QCommandLineParser &parser, QString *error);
    // The arguments without the program's "-moduleDir=" ones, which are no
    // options of the parser.
    static QStringList withoutModuleDir(const QStringList &arguments);

    bool examplesOnly() const { return m_examples; }
    // {"examples": [{"path", "title", "md5", "singing"}]}
    static void printExamples(const DocManager &manager, QTextStream &out);

    // Answers the messenger's questions and records them.
    void connectKernel(Kernel &kernel);
    // Opens the files in order, each new document prepared before it loads;
    // false with the manager's message of the first failure ("CANCEL" too).
    bool openAll(DocManager &manager, const QStringList &files, const std::function<void(RecogDoc &)> &prepare,
                 QString *error);
    // --refinish on the current document.
    void finish(DocManager &manager);
    // --save of the current document; false with the message. Called after
    // the edits, so the project holds them.
    bool save(DocManager &manager, QString *error);

    // The document's "fileName", "named", "example", "modified",
    // "displayName" (into "document"), "editor", "documents".
    void addDocumentJson(const DocManager &manager, QJsonObject &o) const;
    // "queries" and "selections", also beside an error.
    void addAnswerJson(QJsonObject &o) const;

private:
    QCommandLineOption m_saveOpt;
    QCommandLineOption m_answerOpt;
    QCommandLineOption m_selectOpt;
    QCommandLineOption m_refinishOpt;
    QCommandLineOption m_examplesOpt;
    QString m_save;
    QStringList m_answers;
    QStringList m_selects;
    bool m_refinish = false;
    bool m_examples = false;
    QJsonArray m_queries;
    QJsonArray m_selections;
};
