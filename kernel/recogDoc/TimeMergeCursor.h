#pragma once
// Walks the union of several ascending lists of times in order, each value
// once: a k-way merge that the analysis views use to visit every time at which
// some list has an entry. The lists are not owned and must outlive the cursor
// unchanged.
#include <limits>
#include <vector>

class TimeMergeCursor
{
public:
    explicit TimeMergeCursor(const std::vector<const std::vector<double> *> &sources);

    // Moves to the smallest value above the current one over all lists, or
    // sets finished when every list is exhausted. Callers call it once before
    // the first value and take 0 when the cursor is already finished then.
    void next();

    bool isFinished() const { return m_finished; }
    double current() const { return m_current; }

private:
    std::vector<const std::vector<double> *> m_sources;
    bool m_finished = false;
    double m_current = std::numeric_limits<double>::lowest();
    std::vector<int> m_pos;
};
