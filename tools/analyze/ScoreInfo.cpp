/*
 * Reads facts out of a score document and hands them over as JSON. The counts come from the
 * document alone, while the page facts need a laid-out score and are added to an object the caller
 * already holds. The command-line entry opens a file through the score library and prints the
 * counts.
 */
#include "ScoreInfo.h"

#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraPages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <climits>

QJsonObject scoreInfoJson(const StaviraDoc &doc)
{
    const StaviraLayout &layout = *doc.layout();
    QJsonArray voicesPerStaff, chords;
    for (int s = 0; s < layout.numStaves(); ++s) {
        voicesPerStaff.append(layout.staffNumVoices(s));
        for (int v = 0; v < layout.staffNumVoices(s); ++v) {
            int n = 0;
            for (const StaviraNoteObj &o : doc.voiceObjs(s, v))
                n += o.kind == StaviraNoteObj::CHORD ? 1 : 0;
            // The list is flat, staff after staff, so voicesPerStaff is needed to split it: with
            // [2, 1], the first two counts belong to staff 0 and the third to staff 1.
            chords.append(n);
        }
    }
    ScorePropsSys sys;
    doc.getSysProps(TSelection(), sys);
    int texts = 0;
    for (int i = 0; i < doc.numDrawObjs(); ++i)
        texts += doc.drawObj(i)->type() == StaviraDrawObj::TYPE_TEXT ? 1 : 0;
    return QJsonObject{{"staves", layout.numStaves()},
                       {"voicesPerStaff", voicesPerStaff},
                       {"chords", chords},
                       {"measures", int(doc.barStarts().size())},
                       {"tempo", sys.tempo > 0 ? QJsonValue(sys.tempo) : QJsonValue()},
                       {"tempoRecords", doc.tempoRecords().size()},
                       {"fixedBarlines", int(doc.fixedBarlines().size())},
                       {"texts", texts}};
}

void writePageFacts(QJsonObject &json, StaviraPages &pages)
{
    const StaviraDoc *doc = pages.doc();
    // Without a document the object stays as the caller passed it, with none of the three keys.
    if (!doc)
        return;
    const std::vector<int> bars = doc->barStarts();
    QJsonArray systemBars;
    for (int s = 0; s < doc->numSystems(); ++s) {
        const int from = doc->systemAbsTime0(s);
        // Each system covers a half-open range, so a bar that starts where the next system begins
        // is counted once, in the next one. The last system has no successor and runs to INT_MAX.
        // With bars at 0, 100, 200, 300 and systems at 0 and 200, the result is [2, 2].
        const int to = s + 1 < doc->numSystems() ? doc->systemAbsTime0(s + 1) : INT_MAX;
        systemBars.append(int(std::count_if(bars.begin(), bars.end(), [&](int b) { return b >= from && b < to; })));
    }
    json["pages"] = pages.numPages();
    json["systems"] = doc->numSystems();
    json["systemBars"] = systemBars;
}

int runScoreInfo(const QString &path)
{
    Stavira lib;
    // Every score file of the library (scores, score and kit templates) is score XML.
    const StaviraDoc *doc = lib.openDoc(path, QStringLiteral(".vltx"));
    if (!doc) {
        QTextStream(stderr) << "marisco-analyze: " << lib.lastError() << "\n";
        return 2;
    }
    QTextStream(stdout) << QJsonDocument(scoreInfoJson(*doc)).toJson(QJsonDocument::Compact) << "\n";
    return 0;
}
