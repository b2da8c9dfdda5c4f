#include "LaneTable.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogToneTable.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace {

using Member = std::pair<int, int>; // (voice, tone)

bool contains(const std::vector<Member> &list, const Member &m)
{
    return std::find(list.begin(), list.end(), m) != list.end();
}

} // namespace

LaneTable::LaneTable(RecogDoc *doc, RecogView *view) : m_doc(doc), m_view(view) {}

LaneTable::Pair LaneTable::lookup(const Table &table, int voice, int tone)
{
    if (voice < 0 || voice >= table.size() || tone < 0 || tone >= table[voice].size())
        return Pair();
    return table[voice][tone];
}

void LaneTable::rebuild()
{
    buildFrames();
    buildQuant();
}

namespace {

template <typename K>
std::vector<LaneTable::VoiceInput<K>> inputsOf(const RecogDoc *doc, const IntervalMap<K> &(RecogToneTable::*mapOf)(int) const)
{
    std::vector<LaneTable::VoiceInput<K>> in;
    if (!doc)
        return in;
    const RecogToneTable &table = doc->toneTable();
    in.resize(size_t(table.voiceCount()));
    for (int v = 0; v < table.voiceCount(); ++v) {
        in[size_t(v)].map = &(table.*mapOf)(v);
        for (const RecogTone &t : table.tones(v))
            in[size_t(v)].pitches.push_back(t.pitch);
    }
    return in;
}

} // namespace

void LaneTable::buildFrames()
{
    m_frameLanes = m_doc ? sweep<int>(inputsOf<int>(m_doc, &RecogToneTable::frameMap), m_doc->lowestPitch(),
                                      m_doc->numKeys())
                         : Table();
}

void LaneTable::buildQuant()
{
    m_quantLanes = m_doc ? sweep<double>(inputsOf<double>(m_doc, &RecogToneTable::timeMap), m_doc->lowestPitch(),
                                         m_doc->numKeys())
                         : Table();
}

template <typename K>
LaneTable::Table LaneTable::sweep(const std::vector<VoiceInput<K>> &voices, int lowestPitch, int numRows)
{
    Table out(int(voices.size()));
    for (size_t v = 0; v < voices.size(); ++v)
        out[int(v)].resize(int(voices[v].pitches.size()));
    if (numRows <= 0)
        return out;

    const size_t rows = size_t(numRows);
    std::vector<std::vector<Member>> A(rows), B(rows), C(rows);
    std::set<int> S;      // rows with an open cluster
    std::vector<int> T;   // rows filled in A at the previous step
    std::vector<Member> f;

    // The row of a listed tone, or -1 for one that cannot be laned (an index
    // past the voice's tones, a pitch outside the document's rows).
    auto rowOf = [&](size_t v, int t) -> int {
        if (t < 0 || size_t(t) >= voices[v].pitches.size())
            return -1;
        const long long r = (long long)voices[v].pitches[size_t(t)] - lowestPitch;
        return r >= 0 && r < numRows ? int(r) : -1;
    };

    auto closeCluster = [&](int p) {
        int n = 0;
        for (const Member &m : C[size_t(p)])
            n = std::max(n, out[m.first][m.second].lane + 1);
        for (const Member &m : C[size_t(p)])
            out[m.first][m.second].count = n;
        C[size_t(p)].clear();
        B[size_t(p)].clear();
    };

    // k-way merge over the voices' boundaries.
    std::vector<int> pos(voices.size(), -1);
    K current = std::numeric_limits<K>::lowest();
    auto advance = [&]() -> bool {
        bool found = false;
        K next = K();
        for (size_t v = 0; v < voices.size(); ++v) {
            if (!voices[v].map)
                continue;
            const std::vector<K> &keys = voices[v].map->keys();
            const size_t i = size_t(pos[v] + 1);
            if (i < keys.size() && (!found || keys[i] < next)) {
                next = keys[i];
                found = true;
            }
        }
        if (!found)
            return false;
        current = next;
        for (size_t v = 0; v < voices.size(); ++v) {
            if (!voices[v].map)
                continue;
            const std::vector<K> &keys = voices[v].map->keys();
            const size_t i = size_t(pos[v] + 1);
            if (i < keys.size() && !(keys[i] > current))
                ++pos[v];
        }
        return true;
    };

    while (advance()) {
        // a. the tones listed at this key, voice by voice in bucket order
        f.clear();
        for (size_t v = 0; v < voices.size(); ++v) {
            if (!voices[v].map || pos[v] < 0)
                continue;
            for (int t : voices[v].map->lists()[size_t(pos[v])])
                if (rowOf(v, t) >= 0)
                    f.emplace_back(int(v), t);
        }
        // b. the rows of the previous step emptied, this step's tones entered
        for (int p : T)
            A[size_t(p)].clear();
        T.clear();
        for (const Member &m : f) {
            const int p = rowOf(size_t(m.first), m.second);
            if (A[size_t(p)].empty())
                T.push_back(p);
            A[size_t(p)].push_back(m);
        }
        // c. and d. the open clusters: who is still there, which have ended
        for (auto it = S.begin(); it != S.end();) {
            const int p = *it;
            std::vector<Member> &b = B[size_t(p)];
            b.clear();
            for (const Member &m : C[size_t(p)])
                if (contains(A[size_t(p)], m))
                    b.push_back(m);
            if (b.empty()) {
                closeCluster(p);
                it = S.erase(it);
            } else {
                ++it;
            }
        }
        // e. newcomers take the lowest lane that no present member holds
        for (const Member &m : f) {
            const int p = rowOf(size_t(m.first), m.second);
            std::vector<Member> &b = B[size_t(p)];
            if (contains(b, m))
                continue;
            auto held = [&](int lane) {
                for (const Member &o : b)
                    if (out[o.first][o.second].lane == lane)
                        return true;
                return false;
            };
            int lane = 0;
            while (held(lane))
                ++lane;
            out[m.first][m.second].lane = lane;
            C[size_t(p)].push_back(m);
            b.push_back(m);
            S.insert(p);
        }
    }
    // The last boundary lists no tone, so every cluster has ended; a map that
    // was cut short still gets its counts.
    for (int p : S)
        closeCluster(p);
    return out;
}

template LaneTable::Table LaneTable::sweep<int>(const std::vector<VoiceInput<int>> &, int, int);
template LaneTable::Table LaneTable::sweep<double>(const std::vector<VoiceInput<double>> &, int, int);
