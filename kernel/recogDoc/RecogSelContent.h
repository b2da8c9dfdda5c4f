#pragma once
// A snapshot of what a selection holds: copies of the selected beat marks and
// tones. A view keeps one and compares it when the selection or the document
// changes, to tell whether the selected things themselves changed. Value type.
#include "kernel/recogDoc/RecogToneTable.h"
#include "wave/BeatTab.h"

#include <QVector>

class RecogDoc;
class RecogSel;

class RecogSelContent
{
public:
    // The selected marks and tones in selection order. Entries that name no
    // mark or tone of the document (a selection read from a damaged project)
    // are passed over.
    void assign(const RecogSel &sel, const RecogDoc &doc);

    // Marks equal, tones equal apart from their aligned times.
    bool operator==(const RecogSelContent &o) const { return marks == o.marks && tones == o.tones; }
    bool operator!=(const RecogSelContent &o) const { return !(*this == o); }

    QVector<BeatTabMark> marks;
    QVector<RecogTone> tones;
};
