/*
 * Merges the lists by keeping one read position per list: next() finds the smallest unread entry,
 * then advances the lists that stand at it.
 */
#include "kernel/recogDoc/TimeMergeCursor.h"

#include <cstddef>

// Position -1 means nothing of that list is consumed yet; m_pos[s] + 1 is its next unread entry.
TimeMergeCursor::TimeMergeCursor(const std::vector<const std::vector<double> *> &sources)
    : m_sources(sources), m_pos(sources.size(), -1)
{
}

void TimeMergeCursor::next()
{
    if (m_finished)
        return;
    bool found = false;
    double smallest = 0.0;
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        const std::vector<double> &list = *m_sources[s];
        const std::size_t i = std::size_t(m_pos[s] + 1);
        if (i < list.size() && (!found || list[i] < smallest)) {
            smallest = list[i];
            found = true;
        }
    }
    if (!found) {
        m_finished = true;
        return;
    }
    // The lists {1, 3} and {1, 2} give 1, 2, 3.
    m_current = smallest;
    // Every list standing at the value moves past it, so equal entries of
    // several lists give the value once.
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        const std::vector<double> &list = *m_sources[s];
        const std::size_t i = std::size_t(m_pos[s] + 1);
        if (i < list.size() && !(list[i] > m_current))
            ++m_pos[s];
    }
}
