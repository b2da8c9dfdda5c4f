#include "TPos.h"

#include "StaviraDoc.h"

#include <algorithm>
#include <climits>
#include <tuple>

const TPos TPos::DrawObjs(-1, 0, 0, 0, 0, 0, 0);

namespace {

auto fieldsOf(const TPos &p)
{
    return std::make_tuple(p.system(), p.staff(), p.voice(), p.noteObj(), p.sysTime(), p.item(), p.context());
}

// Index (from the system's first object) of the voice's object sounding at the
// absolute time t: the one that starts at or before t and lasts beyond it, else
// the next one; the count behind the content.
int objectAt(const std::vector<StaviraNoteObj> &objs, int first, int last, int t)
{
    const auto begin = objs.begin() + first, end = objs.begin() + last;
    auto it = std::upper_bound(begin, end, t, [](int time, const StaviraNoteObj &o) { return time < o.start; });
    if (it != begin && std::prev(it)->end() > t)
        --it;
    return int(it - begin);
}

// A time within a system as a time in the score; a caller's time far beyond
// the int range stays at its end.
int absTimeOf(int systemStart, int sysTime)
{
    return int(std::max<qint64>(INT_MIN, std::min<qint64>(INT_MAX, qint64(systemStart) + sysTime)));
}

} // namespace

bool TPos::isEqualWithoutHeadMask(const TPos &o) const
{
    return fieldsOf(*this) == fieldsOf(o);
}

bool TPos::lessWithoutHeadMask(const TPos &a, const TPos &b)
{
    return fieldsOf(a) < fieldsOf(b);
}

bool TPos::operator<(const TPos &o) const
{
    const auto a = fieldsOf(*this), b = fieldsOf(o);
    return a < b || (a == b && m_headMask < o.m_headMask);
}

void TPos::SetFromSysTime(const StaviraDoc *doc, int system, int sysTime, int staff, int voice)
{
    m_system = system;
    m_sysTime = sysTime;
    m_staff = staff;
    m_voice = voice;
    m_noteObj = 0;
    if (!doc || system < 0 || system >= doc->numSystems())
        return;
    const int v = doc->flatVoice(staff, voice);
    if (v < 0)
        return;
    int first = 0, last = 0;
    doc->objRange(system, v, first, last);
    m_noteObj = objectAt(doc->m_voices[size_t(v)], first, last, absTimeOf(doc->systemAbsTime0(system), sysTime));
}

void TPos::MakeValid(const StaviraDoc *doc)
{
    if (!doc || m_system < 0)
        return;
    m_system = std::min(m_system, doc->numSystems() - 1);
    const int start = doc->systemAbsTime0(m_system);
    const int v = doc->flatVoice(m_staff, m_voice);
    if (v < 0) {
        // No particular voice: the latest object start of any voice at or before the time.
        const int t = absTimeOf(start, std::max(0, m_sysTime));
        int latest = start;
        for (size_t i = 0; i < doc->m_voices.size(); ++i) {
            int first = 0, last = 0;
            doc->objRange(m_system, int(i), first, last);
            const std::vector<StaviraNoteObj> &objs = doc->m_voices[i];
            auto it = std::upper_bound(objs.begin() + first, objs.begin() + last, t,
                                       [](int time, const StaviraNoteObj &o) { return time < o.start; });
            if (it != objs.begin() + first)
                latest = std::max(latest, std::prev(it)->start);
        }
        m_sysTime = latest - start;
        return;
    }
    int first = 0, last = 0;
    doc->objRange(m_system, v, first, last);
    m_noteObj = std::max(0, std::min(m_noteObj, last - first));
    m_sysTime = doc->insertTime(m_system, v, first + m_noteObj) - start;
}
