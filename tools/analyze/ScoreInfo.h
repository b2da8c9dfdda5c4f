#pragma once
// The analysis tool's --score-info: what a score file (score XML, such as an
// exported ".vltx" or a template) holds, read through the score library.
#include <QJsonObject>
#include <QString>

class StaviraDoc;
class StaviraPages;

// {"staves", "voicesPerStaff", "chords" (chords and rests per voice, the signs
// at the start not counted), "measures" (a pickup counts as one), "tempo" (the
// first system's, null for none), "tempoRecords", "fixedBarlines", "texts"}.
QJsonObject scoreInfoJson(const StaviraDoc &doc);

// The page facts of a score as its pages lay it out, for --score-pdf and for
// --export FILE.pdf alike: "pages", "systems" and "systemBars" (the bars of
// each system in order, from the bar grid: a pickup counts as a bar).
void writePageFacts(QJsonObject &json, StaviraPages &pages);

// Opens the file and prints its JSON on stdout: 0; a file that cannot be read:
// the score library's text on stderr and 2.
int runScoreInfo(const QString &path);
