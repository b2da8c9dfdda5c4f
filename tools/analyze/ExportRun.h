#pragma once
// The analysis tool's --export FILE: the recognition document it made of the
// recording becomes a score through the program's score export, saved as
// score XML (".vltx"), MusicXML (".musicxml") or PDF (".pdf"), with the page
// options and --dynamic-tempo. The path goes to the export as given, so a
// name without a folder is refused there. --transfer hands the same score to
// the notation program registered as "veltrano" (the score export's transfer
// over the command channel), beside or instead of the file.
#include "PageOptions.h"

#include <QCommandLineOption>
#include <QJsonObject>
#include <QString>

class QCommandLineParser;
class RecogDoc;

class ExportRun
{
public:
    ExportRun();
    void addTo(QCommandLineParser &parser) const;
    // False with the message for a bad value (an unknown suffix among them).
    bool parse(const QCommandLineParser &parser, QString *error);
    // An export, a transfer, or both.
    bool wanted() const { return m_wanted || m_transfer; }

    // True when the command line asks for a PDF export: the tool then needs a
    // GUI application (fonts, the PDF writer), offscreen without a display.
    static bool needsGui(int argc, char **argv);

    // Builds, saves and hands over as asked; false with the message. seconds
    // gets "export".
    bool run(RecogDoc &doc, QJsonObject &seconds, QString *error);
    // The "export" object of the JSON output.
    QJsonObject json() const { return m_json; }

private:
    QCommandLineOption m_exportOpt;
    QCommandLineOption m_dynamicOpt;
    QCommandLineOption m_transferOpt;
    PageOptions m_page;
    bool m_wanted = false;
    bool m_transfer = false;
    QString m_fileName;
    bool m_dynamicTempo = false;
    QJsonObject m_json;
};
