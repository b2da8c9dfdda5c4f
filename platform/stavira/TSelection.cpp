/*
 * Keeps the listed chords sorted and unique by position, and resets, strips or compares whole
 * selections.
 */
#include "TSelection.h"

#include <algorithm>

void TSelection::Reset()
{
    m_far = m_cursor;
    m_items.clear();
    m_wholeScore = false;
}

void TSelection::addItem(const TPos &pos)
{
    // The binary search needs the list sorted by this same order; inserting at the place it finds
    // keeps it so.
    auto it = std::lower_bound(m_items.begin(), m_items.end(), pos, TPos::lessWithoutHeadMask);
    if (it != m_items.end() && it->isEqualWithoutHeadMask(pos))
        *it = pos;
    else
        m_items.insert(it, pos);
    m_wholeScore = false;
}

void TSelection::RemoveContext()
{
    m_far.setContext(0);
    m_cursor.setContext(0);
    for (TPos &p : m_items)
        p.setContext(0);
}

bool TSelection::operator==(const TSelection &o) const
{
    return m_far == o.m_far && m_cursor == o.m_cursor && m_wholeScore == o.m_wholeScore && m_head == o.m_head
           && m_items == o.m_items;
}
