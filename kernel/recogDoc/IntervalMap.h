#pragma once
// Which tones sound when: a sorted vector of keys k0 < k1 < ... and a parallel
// vector of index lists, list i belonging to the segment [k(i), k(i+1)) and the
// last list to [k(last), infinity). Index lists keep the order in which the
// ranges were added, so a point lookup hands out the tones in that order.
//
// Keys are frames (int) or rhythm times in whole notes (double; never NaN).
// Not locked: the tone table's owner guards it.
#include <algorithm>
#include <vector>

template <typename K> class IntervalMap
{
public:
    // The segment that starts at k, made when missing: a new key takes a copy of
    // the list of the segment it splits (empty before the first key).
    int insertKey(K k)
    {
        const auto it = std::upper_bound(m_keys.begin(), m_keys.end(), k);
        const int i = int(it - m_keys.begin());
        if (i > 0 && m_keys[size_t(i - 1)] == k)
            return i - 1;
        m_keys.insert(it, k);
        m_lists.insert(m_lists.begin() + i, i > 0 ? m_lists[size_t(i - 1)] : std::vector<int>());
        return i;
    }

    // Marks index as sounding in [from, to). An empty or reversed range still
    // leaves its keys behind.
    void addRange(K from, K to, int index)
    {
        const int a = insertKey(from);
        const int b = insertKey(to);
        for (int i = a; i < b; ++i)
            m_lists[size_t(i)].push_back(index);
    }

    void clear()
    {
        m_keys.clear();
        m_lists.clear();
    }

    // The map that clear() and addRange(from[i], to[i], index[i]) for i in
    // order would build, in one pass over ranges sorted by from: the keys are
    // merged once, and the lists keep their storage from the last build, so
    // the rebuild on every update of a drag neither shifts keys nor allocates
    // much.
    void rebuildSorted(const std::vector<K> &from, const std::vector<K> &to, const std::vector<int> &index)
    {
        m_scratch.assign(to.begin(), to.end());
        std::sort(m_scratch.begin(), m_scratch.end());
        m_keys.resize(from.size() + to.size());
        std::merge(from.begin(), from.end(), m_scratch.begin(), m_scratch.end(), m_keys.begin());
        m_keys.erase(std::unique(m_keys.begin(), m_keys.end()), m_keys.end());
        m_lists.resize(m_keys.size());
        for (std::vector<int> &list : m_lists)
            list.clear();
        // Both ends are keys: a range covers the segments from its start's up
        // to its end's. The starts come in order, so the first segment is found
        // by walking on, and the walk to the end costs no more than the
        // appends it makes.
        size_t first = 0;
        for (size_t i = 0; i < index.size(); ++i) {
            while (first + 1 < m_keys.size() && m_keys[first] < from[i])
                ++first;
            for (size_t s = first; s < m_keys.size() && m_keys[s] < to[i]; ++s)
                m_lists[s].push_back(index[i]);
        }
    }

    // The indices of the segments that meet [from, to], ascending and each
    // once; empty when from > to. A point query (from == to) gives the ranges
    // with start <= x < end. Costs a binary search plus the lists in range.
    std::vector<int> query(K from, K to) const
    {
        std::vector<int> out;
        if (from > to)
            return out;
        const int first = std::max(upperBound(from) - 1, 0);
        const int last = upperBound(to) - 1;
        for (int i = first; i <= last; ++i)
            out.insert(out.end(), m_lists[size_t(i)].begin(), m_lists[size_t(i)].end());
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // The list of the last key not above x, in the order the ranges were added;
    // empty before the first key. What note playback asks at each moment.
    const std::vector<int> &listAt(K x) const
    {
        static const std::vector<int> none;
        const int i = upperBound(x) - 1;
        return i < 0 ? none : m_lists[size_t(i)];
    }

    const std::vector<K> &keys() const { return m_keys; }
    const std::vector<std::vector<int>> &lists() const { return m_lists; }

private:
    int upperBound(K k) const { return int(std::upper_bound(m_keys.begin(), m_keys.end(), k) - m_keys.begin()); }

    std::vector<K> m_keys;
    std::vector<std::vector<int>> m_lists;
    std::vector<K> m_scratch;
};
