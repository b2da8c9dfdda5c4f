#pragma once
// Walks the note objects a selection covers: its listed chords, or the chords
// and rests of its range (the voices from the earlier to the later end's, the
// objects starting from the earlier end's time up to the later end's), or the
// object at a cursor, or every chord and rest for the whole score. Each item
// is a position with its head mask (a listed chord's mask; -1 for the chords
// of a range, 0 for rests).
#include "TSelection.h"

#include <vector>

class StaviraDoc;

class TSelIterator
{
public:
    TSelIterator(const StaviraDoc *doc, const TSelection &sel);

    // Steps to the next item; false when there is none left.
    bool next();
    // The current item.
    const TPos &pos() const { return m_items[m_index]; }
    // A selection of the current item: a cursor at it, the head of a single
    // selected head kept as the cursor head.
    TSelection itemSel() const;
    int count() const { return int(m_items.size()); }

private:
    std::vector<TPos> m_items;
    size_t m_index = 0;
    bool m_started = false;
};
