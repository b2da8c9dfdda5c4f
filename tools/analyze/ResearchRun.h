#pragma once
// The analysis tool's research run (--research NAME): opens a research data
// set headless through the document manager instead of a recording, as the
// program's research mode does, and reports it. Plain names are found in the
// module folder's "_project/Forschung/data" ("-moduleDir=DIR"); names
// beginning with "MusicNet_" below the MusicNet root, which --musicnet-root
// replaces.
#include <QCommandLineOption>
#include <QString>

#include <functional>

class DocManager;
class DocumentRun;
class ProjectRun;
class QCommandLineParser;
class QJsonObject;
class QTextStream;
class RecogDoc;

class ResearchRun
{
public:
    ResearchRun();
    void addTo(QCommandLineParser &parser) const;
    // False with the message for a malformed value or a recording beside
    // --research.
    bool parse(const QCommandLineParser &parser, QString *error);
    bool wanted() const { return !m_name.isEmpty(); }

    // Opens the set, runs the project options (--save) and the file writers
    // on it, and prints the report (JSON with json). The exit code: 0, or 2
    // with the message on err.
    int run(DocManager &manager, ProjectRun &projectRun, const DocumentRun &docRun, bool json,
            const std::function<bool(RecogDoc &, QString *)> &writeFiles, QTextStream &out, QTextStream &err);

private:
    void addJson(const RecogDoc &doc, QJsonObject &o) const;

    QCommandLineOption m_researchOpt;
    QCommandLineOption m_rootOpt;
    QString m_name;
    QString m_id;
    QString m_dataDir;
};
