/*
 * Turns the recognised document into a score and saves it, hands it to the notation program, or
 * does both. parse() settles the options and the file name, and run() lays them over the
 * document's own export settings before building the score once for both ways out. The facts for
 * the JSON output are gathered last, so after a failure json() holds nothing new.
 */
#include "ExportRun.h"

#include "AnalyzeOutput.h"
#include "ScoreInfo.h"
#include "StaviraDoc.h"
#include "StaviraPages.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogExport.h"

#include <QCommandLineParser>
#include <QElapsedTimer>

#include <cstring>

ExportRun::ExportRun()
    : m_exportOpt("export", "Export the score: FILE.vltx (score XML), FILE.musicxml or FILE.pdf.", "FILE"),
      m_dynamicOpt("dynamic-tempo", "Export one tempo per beat instead of one for the piece."),
      m_transferOpt("transfer", "Hand the score to the notation program registered as \"veltrano\".")
{
}

void ExportRun::addTo(QCommandLineParser &parser) const
{
    parser.addOption(m_exportOpt);
    parser.addOption(m_dynamicOpt);
    parser.addOption(m_transferOpt);
    m_page.addTo(parser);
}

bool ExportRun::parse(const QCommandLineParser &parser, QString *error)
{
    if (!m_page.parse(parser, error))
        return false;
    m_wanted = parser.isSet(m_exportOpt);
    m_transfer = parser.isSet(m_transferOpt);
    m_dynamicTempo = parser.isSet(m_dynamicOpt);
    if (!m_wanted)
        return true;
    m_fileName = parser.value(m_exportOpt);
    RecogExportSettings s;
    s.fileName = m_fileName;
    s.splitSuffix();
    // splitSuffix() takes a known suffix off the name, so an unchanged name means that none was
    // recognised: "a.pdf" passes, "a.txt" does not.
    if (s.fileName == m_fileName) {
        *error = "marisco-analyze: --export needs a file ending in .vltx, .musicxml or .pdf";
        return false;
    }
    return true;
}

// Works on the raw arguments, since the kind of application has to be chosen before the parser can
// run. Both "--export FILE" and "--export=FILE" are looked at; 9 is the length of "--export=".
bool ExportRun::needsGui(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        QString file;
        if (std::strcmp(argv[i], "--export") == 0 && i + 1 < argc)
            file = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strncmp(argv[i], "--export=", 9) == 0)
            file = QString::fromLocal8Bit(argv[i] + 9);
        if (file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ExportRun::run(RecogDoc &doc, QJsonObject &seconds, QString *error)
{
    QElapsedTimer timer;
    timer.start();
    // The document's own settings (its title among them), then the options.
    RecogExportSettings s = doc.exportSettings();
    s.fileName = m_fileName;
    s.splitSuffix();
    // Only what the command line gives replaces the document's stored values.
    m_page.applyTo(s);
    // The option can switch dynamic tempo on but not off; without it the document's setting stays.
    if (m_dynamicTempo)
        s.dynamicTempo = true;

    RecogExport ex;
    ex.setSettings(s);
    const StaviraDoc *score = ex.buildDoc(&doc);
    if (!score) {
        *error = "marisco-analyze: the score could not be built";
        return false;
    }
    QString exportError;
    if (m_wanted && !ex.exportToFile(nullptr, exportError)) {
        *error = "marisco-analyze: " + exportError;
        return false;
    }
    if (m_transfer && !ex.transferToNotationProgram(exportError)) {
        *error = "marisco-analyze: " + exportError;
        return false;
    }
    // The time covers building, saving and handing over, but not the page facts below.
    seconds["export"] = double(timer.nsecsElapsed()) / 1e9;

    // Indexed by s.format, so the order here has to match the format constants.
    static const char *const formats[] = {"vltx", "musicxml", "pdf"};
    m_json = scoreInfoJson(*score);
    if (m_wanted) {
        m_json["file"] = s.fileNameWithSuffix();
        m_json["format"] = formats[s.format];
        // The pages as the PDF holds them: the same layout of the same score.
        if (s.format == RecogExportSettings::FORMAT_PDF) {
            StaviraPages pages;
            pages.setDoc(score);
            writePageFacts(m_json, pages);
        }
    }
    if (m_transfer)
        m_json["transferred"] = true;
    m_json["pickup"] = fractionText(ex.pickup());
    m_json["contentEnd"] = fractionText(ex.contentEnd());
    return true;
}
