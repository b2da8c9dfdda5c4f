/*
 * Turns a selection into a fixed list of chord and rest positions, then steps through it. The
 * constructor does all the resolving, so walking the list no longer consults the document. A
 * caller needs a successful next() before reading each position or asking itemSel() for it as a
 * selection of its own.
 */
#include "TSelIterator.h"

#include "StaviraDoc.h"

#include <algorithm>

namespace {

// Every chord and rest of the voices in [vFrom, vTo] (flat) starting in [t0, t1).
void collect(const StaviraDoc *doc, int vFrom, int vTo, int t0, int t1, std::vector<TPos> &out)
{
    // The result runs staff by staff and voice by voice, by time only within a voice.
    const int systems = doc->numSystems();
    for (int staff = 0, flat = 0; staff < doc->layout()->numStaves(); ++staff)
        for (int v = 0; v < doc->layout()->staffNumVoices(staff); ++v, ++flat) {
            if (flat < vFrom || flat > vTo)
                continue;
            const std::vector<StaviraNoteObj> &objs = doc->voiceObjs(staff, v);
            auto it = std::lower_bound(objs.begin(), objs.end(), t0,
                                       [](const StaviraNoteObj &o, int t) { return o.start < t; });
            // The range is half-open by start time: a chord beginning before t0 is left out even
            // if it sounds past it.
            for (; it != objs.end() && it->start < t1; ++it) {
                if (it->kind != StaviraNoteObj::CHORD)
                    continue;
                int system = 0, sysTime = 0;
                doc->absTimeToSysTime(it->start, system, sysTime, false);
                system = std::min(system, systems - 1);
                const int sysStart = doc->systemAbsTime0(system);
                const auto first = std::lower_bound(objs.begin(), objs.end(), sysStart,
                                                    [](const StaviraNoteObj &o, int t) { return o.start < t; });
                // The index counts signs too: after three signs at the system start, the first
                // chord gets 3.
                TPos p(system, staff, v, int(it - first), it->start - sysStart, 0, 0);
                p.setHeadMask(it->chord.isRest() ? 0 : -1);
                out.push_back(p);
            }
        }
}

// With staves of 2 and 1 voices, staff 1 voice 0 gives 2; a negative voice counts as voice 0.
int flatOf(const StaviraDoc *doc, const TPos &p)
{
    int flat = 0;
    for (int s = 0; s < p.staff() && s < doc->layout()->numStaves(); ++s)
        flat += doc->layout()->staffNumVoices(s);
    return flat + std::max(0, p.voice());
}

} // namespace

TSelIterator::TSelIterator(const StaviraDoc *doc, const TSelection &sel)
{
    if (!doc)
        return;
    if (!sel.items().isEmpty()) {
        m_items.assign(sel.items().begin(), sel.items().end());
        return;
    }
    if (sel.isWholeScore()) {
        collect(doc, 0, INT_MAX, 0, INT_MAX, m_items);
        return;
    }
    const TPos a = sel.StartPos(), b = sel.EndPos();
    if (a.isPageObjectPos())
        return;
    if (sel.isCursor()) {
        const StaviraNoteObj *o = doc->noteObj(a);
        if (o && o->kind == StaviraNoteObj::CHORD) {
            TPos p = a;
            // An empty mask on a chord means the whole chord here, while a rest keeps 0.
            if (p.headMask() == 0)
                p.setHeadMask(o->chord.isRest() ? 0 : -1);
            m_items.push_back(p);
        }
        return;
    }
    const int fa = flatOf(doc, a), fb = flatOf(doc, b);
    // Voices may come in either order, but a start time at or after the end yields nothing.
    collect(doc, std::min(fa, fb), std::max(fa, fb), doc->absTime(a), doc->absTime(b), m_items);
}

bool TSelIterator::next()
{
    // The first call only moves onto item 0; past the end, further calls keep returning false.
    if (!m_started) {
        m_started = true;
        m_index = 0;
    } else if (m_index < m_items.size()) {
        ++m_index;
    }
    return m_index < m_items.size();
}

TSelection TSelIterator::itemSel() const
{
    TSelection s(pos());
    const int mask = pos().headMask();
    // One head: the cursor head is its index.
    if (mask > 0 && (mask & (mask - 1)) == 0) {
        // Mask 4 gives head 2; -1 and masks of several heads skip this.
        int head = 0;
        while (!(mask & (1 << head)))
            ++head;
        s.setHead(head);
    }
    return s;
}
