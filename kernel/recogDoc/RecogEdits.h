#pragma once
// The edit facade of a recognition document: a few composite user actions
// turned into undoable operations and recorded in the document's editor
// under a translated step name. The caller passes its view's current
// selection; the facade leaves the selection after the step in it, for the
// caller to give back to the view.
//
// Owned by its document. GUI thread only; the operations take the document's
// locks when they are applied.
#include <QObject>
#include <QString>
#include <QVector>

class RecogDoc;
class RecogSel;
class VoiceTable;

class RecogEdits : public QObject
{
    Q_OBJECT
public:
    explicit RecogEdits(RecogDoc *doc);

    // Replaces the voice table (pitch ranges clamped into the document's, the
    // GUI state of the voices both tables have kept) and empties every voice's
    // tone list; the selection is cleared.
    void changeVoiceTable(const VoiceTable &table, RecogSel &sel, const QString &name);

    // Some tone lies off the alignment raster and no finishing run is active.
    bool canAlignToneBoxes(const RecogSel &sel) const;
    // Moves every tone off the raster onto it ("Tonkästchen angleichen"); with
    // setFrames its frames follow its new times. The moved tones become the
    // selection.
    void alignToneBoxes(bool setFrames, RecogSel &sel);

    // Kind 0 (bar line) or 1 (any beat) for the selected beat marks.
    // Selected indices that name no mark are passed over.
    void setBeatMarkKind(int kind, RecogSel &sel);

    // Turns tapped beat times (seconds, in tapping order, at least one) into
    // bar marks: the marks near the taps are removed, the beats are tracked
    // with the taps as bar hints, and every found bar line within 0.1 s of a
    // tap becomes a mark of kind 0; the new marks become the selection.
    // Returns whether the tracker met every hint.
    bool setRecordedBeats(const QVector<double> &tapSec, RecogSel &sel);

private:
    RecogDoc *m_doc;
};
