#pragma once
// The analysis tool's side of the kernel's requests while a recognition
// document is created from a recording: its own progress protocol and work
// group (which time the steps and can cancel one of them, --cancel-at), the
// answer to the new-project request as the dialog gives it (--first, --last,
// --singing, --karaoke; without them, and without --cancel-at DIALOG, nothing
// answers), and what the document's finishing runs reported.
#include "kernel/HeadlessWorkGroup.h"
#include "kernel/HeadlessWorkProt.h"

#include <QCommandLineOption>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <memory>

class Kernel;
class QCommandLineParser;
class RecogDoc;
struct RecogContentInfo;

class DocumentRun
{
public:
    DocumentRun();
    void addTo(QCommandLineParser &parser) const;
    // False with the message for a malformed value.
    bool parse(const QCommandLineParser &parser, QString *error);

    // Answers the kernel's progress requests and, when asked to, the
    // document messenger's new-project request.
    void connectKernel(Kernel &kernel);
    // Watches the editor's runs and the document's changes.
    void connectDoc(RecogDoc &doc);

    // The message that replaces the document's "CANCEL" when the tool itself
    // refused the answered area; empty otherwise.
    QString answerError() const { return m_answerError; }

    // Seconds of "load", "checksum", "spectrum", "carpet", "stdPitch", "key",
    // "toneAreas", "beats" and "notes", from the protocols' and the runs'
    // times, in this order.
    void addSeconds(QJsonObject &seconds, QStringList &order) const;
    // "document", "loadProtocol", "workGroup" and "finishing".
    void addJson(const RecogDoc &doc, QJsonObject &o) const;

private:
    void answerNewProject(RecogContentInfo &info);

    QCommandLineOption m_firstOpt;
    QCommandLineOption m_lastOpt;
    QCommandLineOption m_singingOpt;
    QCommandLineOption m_karaokeOpt;
    QCommandLineOption m_cancelOpt;
    bool m_answer = false;
    bool m_hasFirst = false;
    bool m_hasLast = false;
    qint64 m_first = 0;
    qint64 m_last = 0;
    bool m_singing = false;
    bool m_karaoke = false;
    QString m_cancelAt;
    QString m_answerError;

    std::shared_ptr<const HeadlessWorkRecord> m_load;
    std::shared_ptr<const HeadlessWorkGroupRecord> m_group;
    int m_runs = 0;
    double m_runStartSec = -1.0;
    double m_runEndSec = -1.0;
    double m_progress = 0.0;
    QVector<int> m_changed;
};
