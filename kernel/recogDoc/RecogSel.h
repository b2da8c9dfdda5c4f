#pragma once
// The selection of the recognition views: nothing, a set of the beat table's
// beat marks, or a set of tones. A plain value: views hold the current one and
// every undoable operation keeps a copy from before and after it. An anchor (a
// voice and a rhythm time) marks the fixed corner from which Shift-selection
// spans a rectangle of voices and time, as in a text selection.
//
// The list that does not belong to the current kind stays as it was when the
// kind changes; equality, queries and the archive ignore it.
#include "kernel/recogDoc/RecogSelTone.h"
#include "wave/CFraction.h"

#include <QVariant>
#include <QVector>

class RecogSelDoc;
struct SerArchive;

class RecogSel
{
public:
    enum Kind { NOTHING = 0, BEAT_MARKS = 1, TONES = 2 };

    void clear() { kind = NOTHING; }
    bool isEmpty() const { return kind == NOTHING; }
    bool isBeatMarks() const { return kind == BEAT_MARKS; }
    bool isTones() const { return kind == TONES; }

    // Kind 1 with the list, or kind 0 for an empty list.
    void setBeatMarks(const QVector<int> &list);
    // Kind 2 with the list (sorted by the caller), or kind 0 for an empty list.
    void setTones(const QVector<RecogSelTone> &list);

    // Click: the tone alone, the anchor on its aligned start.
    void selectTone(const RecogSelDoc &doc, int voice, int toneIndex);
    // Ctrl-click: the tone in or out; the anchor follows the edge the click moved.
    void toggleTone(const RecogSelDoc &doc, int voice, int toneIndex);
    // Shift-click: the range from the fixed corner to the tone's near edge.
    void selectRangeTo(const RecogSelDoc &doc, int voice, int toneIndex);
    // Keyboard and dragging: the range from the fixed corner to (voice, time);
    // the anchor follows the moving point.
    void extendRangeTo(const RecogSelDoc &doc, int voice, const CFraction &time);
    // Every tone of voices voiceA..voiceB (either order) lying within the two
    // times (either order) by its aligned times; then the anchor is snapped.
    void selectRange(const RecogSelDoc &doc, int voiceA, int voiceB, const CFraction &timeA,
                     const CFraction &timeB);

    bool containsTone(const RecogSelDoc &doc, int voice, int toneIndex) const;
    // Position in tones by binary search, -1 when absent.
    int indexOfTone(int voice, int toneIndex) const;
    // Inserts at the lower-bound (lower) or upper-bound position; returns it.
    static int insertSorted(QVector<RecogSelTone> &list, const RecogSelTone &pair, bool lower);

    // Drops every beat mark and tone pair that names nothing in the document,
    // wherever it stands in its list (kind 0 when nothing remains), and clamps
    // the anchor into the voices and [0, score end].
    void makeValid(const RecogSelDoc &doc);
    // Before a finishing run replaces the tones of the voices with recognition
    // switched on: drops their pairs and pairs of voices that do not exist.
    void dropTonesOfRecogVoices(const RecogSelDoc &doc);

    // Extents of a tone selection; -1 (or -1/1) for the other kinds. Pairs that
    // name no tone are passed over.
    int maxPitch(const RecogSelDoc &doc) const;
    int minPitch(const RecogSelDoc &doc) const;
    int maxStartFrame(const RecogSelDoc &doc) const;
    int maxEndFrame(const RecogSelDoc &doc) const;
    int minStartFrame(const RecogSelDoc &doc) const;
    int minEndFrame(const RecogSelDoc &doc) const;
    CFraction maxStartTime(const RecogSelDoc &doc) const;
    CFraction maxEndTime(const RecogSelDoc &doc) const;
    CFraction maxQuantEndTime(const RecogSelDoc &doc) const;
    // -1/1 also when no selected pair names a tone.
    CFraction minStartTime(const RecogSelDoc &doc) const;
    CFraction minEndTime(const RecogSelDoc &doc) const;
    CFraction minQuantStartTime(const RecogSelDoc &doc) const;
    int maxVoice(const RecogSelDoc &doc) const;
    int minVoice(const RecogSelDoc &doc) const;

    // Kinds equal, the kind's list equal, anchor and extra equal.
    bool operator==(const RecogSel &o) const;
    bool operator!=(const RecogSel &o) const { return !(*this == o); }

    // Version 1, kind, the kind's list, the anchor; extra is not stored.
    // Loading starts from the default selection; a count beyond the bytes
    // left, a kind outside 0..2 or a denominator <= 0 leaves the default and
    // the stream's status ReadPastEnd or ReadCorruptData. The lists read are
    // sorted and made unique (lookups search them by halves). A newer stored
    // version raises WrongVersionException.
    void serialize(SerArchive &ar);

    qint32 kind = NOTHING;
    QVector<qint32> beatMarks;
    QVector<RecogSelTone> tones;
    qint32 anchorVoice = 0;
    CFraction anchorTime = CFraction(0, 1);
    // Data the views attach; compared, not stored.
    QVariant extra;

    // Moves the anchor of a tone selection to the nearer edges of its tones:
    // the nearer of the lowest and highest selected voice, the nearer of the
    // earliest aligned start and latest aligned end.
    void snapAnchor(const RecogSelDoc &doc);

private:
    bool load(SerArchive &ar);
    // Over the selected pairs that name a tone: the largest (larger) or smallest
    // value of get(pair, tone), starting from *start, or from the first value
    // when start is null; none when the kind is not 2 or nothing was met
    // without a start.
    template <typename T, typename Get>
    T extent(const RecogSelDoc &doc, const T *start, const T &none, bool larger, Get get) const;
};
