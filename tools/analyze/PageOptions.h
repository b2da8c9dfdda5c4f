#pragma once
// The page options of the analysis tool's score output (--score-pdf and
// --export): title, paper, margins, orientation, page and bar numbers, bars
// per system and the extra system distances, checked as the export dialog
// limits them.
#include <QCommandLineOption>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QStringList>

class QCommandLineParser;
class RecogExportSettings;

class PageOptions
{
public:
    PageOptions();
    void addTo(QCommandLineParser &parser) const;
    // False with the message for a malformed or out-of-range value.
    bool parse(const QCommandLineParser &parser, QString *error);
    // Puts the options given on the command line into the settings; the
    // settings keep their own values for the others.
    void applyTo(RecogExportSettings &settings) const;
    // True when the named option ("title", "paper", ...) was given.
    bool isGiven(const char *name) const { return given.contains(QLatin1String(name)); }

    QString title;
    QSize paper = QSize(21000, 29700);
    QMargins margins = QMargins(2000, 2000, 2000, 2000);
    bool landscape = false;
    bool pageNumbers = true;
    bool barNumbers = true;
    int barsPerSystem = 0; // 0: optimal fill
    int sysDistTop = 0;
    int sysDistBetween = 0;
    // Names of the options given on the command line ("paper", "landscape", ...).
    QStringList given;

private:
    QCommandLineOption m_titleOpt, m_paperOpt, m_marginsOpt, m_landscapeOpt, m_noPageNumOpt, m_noBarNumOpt,
        m_barsOpt, m_distTopOpt, m_distBetweenOpt;
};
