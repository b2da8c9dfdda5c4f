#pragma once
// A selection in a score document: a range from a far end to the cursor, or the
// chords listed one by one (sorted by position, each with its head mask). A
// default selection covers the whole score until a caller gives it a far end, a
// cursor or a chord (setFarPos, setCursorPos, addItem) or collapses it with
// Reset, which turns any selection into a cursor at its cursor position.
#include "TPos.h"

#include <QMetaType>
#include <QVector>

class TSelection
{
public:
    // The whole score.
    TSelection() = default;
    // A cursor at pos.
    explicit TSelection(const TPos &pos) : m_far(pos), m_cursor(pos), m_wholeScore(false) {}

    const TPos &farPos() const { return m_far; }
    const TPos &cursorPos() const { return m_cursor; }
    // To adjust the cursor of a selection that has positions already; it does
    // not end the whole score (setCursorPos does).
    TPos &cursorPos() { return m_cursor; }
    // Either end set by the caller makes the selection a range (or a cursor
    // when both ends are equal): no longer the whole score.
    void setFarPos(const TPos &pos)
    {
        m_far = pos;
        m_wholeScore = false;
    }
    void setCursorPos(const TPos &pos)
    {
        m_cursor = pos;
        m_wholeScore = false;
    }
    // The note head of a chord cursor; negative for none.
    int head() const { return m_head; }
    void setHead(int head) { m_head = qint8(head); }

    // The earlier and the later of far end and cursor.
    TPos StartPos() const { return m_cursor < m_far ? m_cursor : m_far; }
    TPos EndPos() const { return m_cursor < m_far ? m_far : m_cursor; }

    bool isWholeScore() const { return m_wholeScore; }
    // A cursor: no range, no listed chords, not the whole score.
    bool isCursor() const { return !m_wholeScore && m_items.isEmpty() && m_far == m_cursor; }
    // A cursor at the cursor position; listed chords are dropped, the head kept.
    void Reset();
    // A cursor on a chord: a cursor whose position carries heads (its head
    // mask is not 0), as the page view sets it on a click on a chord and as
    // TSelIterator hands out the chords of a selection.
    bool IsChordCursor() const { return isCursor() && m_cursor.headMask() != 0; }
    // Clears what the user pointed at (the context field) in every position.
    void RemoveContext();

    const QVector<TPos> &items() const { return m_items; }
    // Lists a chord (kept sorted; an entry at the same position has its mask replaced).
    void addItem(const TPos &pos);

    bool operator==(const TSelection &o) const;
    bool operator!=(const TSelection &o) const { return !(*this == o); }

private:
    TPos m_far;
    TPos m_cursor;
    bool m_wholeScore = true;
    qint8 m_head = -1;
    QVector<TPos> m_items;
};

Q_DECLARE_METATYPE(TSelection)
