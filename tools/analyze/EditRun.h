#pragma once
// The analysis tool's edits (--edits FILE): one edit per line, done on the
// recognised document through its editor or edit facade as the program's
// views and panels do them, each followed by the finishing run it starts.
// Lines:
//   voice V on|off        a voice's recognition switch (0-based V)
//   stdpitch HZ           a new standard pitch
//   key FIFTHS MINOR      a new key (-6..6, 0 or 1)
//   params VOLTHRESH SHARPNESS   recognition parameters, as a drag
//   preset N              the instrumentation preset 0..13
//   title TEXT            the export title
//   shift V N             voice V's tones (all voices for -1) N semitones
//   tap SEC...            tapped bar lines
//   align                 tone boxes onto the raster, frames following
//   undo, redo, goto N    moves in the history
//   saved                 the document saved at the current step
// With --json, "initial" and "edits" describe the state before and after
// each line.
#include <QCommandLineOption>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

class QCommandLineParser;
class RecogDoc;

class EditRun
{
public:
    EditRun();
    void addTo(QCommandLineParser &parser) const;
    // Reads the file and checks every line's form; false with the message
    // (the bad line) or when the file cannot be read.
    bool parse(const QCommandLineParser &parser, QString *error);
    bool wanted() const { return m_set; }

    // Does the edits in order; false with the message at the first line that
    // names something the document does not have.
    bool run(RecogDoc &doc, QString *error);

    // "initial" and "edits".
    void addJson(QJsonObject &o) const;
    void printText(QTextStream &out) const;

private:
    // Runs one checked line; ok receives what a tap returned (else true).
    bool runLine(RecogDoc &doc, const QStringList &words, bool &ok, QString *error);
    static QJsonObject state(const RecogDoc &doc);
    static bool checkLine(const QStringList &words);

    QCommandLineOption m_opt;
    bool m_set = false;
    QStringList m_lines;
    QJsonObject m_initial;
    QJsonArray m_edits;
};
