/*
 * Resolves the entries of a selection into copied marks or tones, so the snapshot can be compared
 * after the document has changed.
 */
#include "kernel/recogDoc/RecogSelContent.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogSel.h"

void RecogSelContent::assign(const RecogSel &sel, const RecogDoc &doc)
{
    // Both lists start empty, so nothing of an earlier kind remains.
    marks.clear();
    tones.clear();
    if (sel.isBeatMarks()) {
        const QVector<BeatTabMark> &all = doc.beatTab().marks();
        for (qint32 index : sel.beatMarks)
            if (index >= 0 && index < all.size())
                marks.append(all[index]);
    }
    if (sel.isTones()) {
        for (const RecogSelTone &pair : sel.tones)
            if (pair.isValid(doc))
                tones.append(pair.tone(doc));
    }
}
