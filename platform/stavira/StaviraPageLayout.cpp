/*
 * Turns a document and an engraver into placed pages, all inside the constructor; the lookups
 * afterwards only read the result. The constructor checks the paper, then takes one of two paths:
 * a strip gets one page per system with nothing engraved, while paper pages engrave the systems in
 * order, because their drawn extents decide where each one stands and when a page is full. Both
 * paths fill the page list and the system-to-page table together, and the lookups rely on the two
 * agreeing. Page texts are not stored but read from the document at each call, so the document has
 * to outlive the layout.
 */
#include "StaviraPageLayout.h"

#include "StaviraDoc.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// The German text is also the lookup key, and it is what appears when no translation matches.
QString tr(const char *text)
{
    return QCoreApplication::translate("Stavira", text);
}

// 1/100 mm per point.
constexpr double HMM_PER_PT = 2540.0 / 72.0;

// Room for the staff names left of the first system, in staff spaces: an
// estimate from the longest name, so that the layout does not depend on the
// text fonts of the machine; at most a quarter of the line.
float namesWidth(const StaviraDoc &doc, double spaceHmm, float line)
{
    if (doc.layout()->templateParams().hideStaffNames)
        return 0.0f;
    int chars = 0;
    for (int s = 0; s < doc.layout()->numStaves(); ++s)
        chars = std::max(chars, int(doc.layout()->staffName(s).size()));
    // If every name is empty, no room is kept at all, not even for a brace.
    if (chars == 0)
        return 0.0f;
    // A brace stands between the names and the staves.
    bool brace = false;
    for (int s = 0; s < doc.layout()->numStaves(); ++s)
        brace = brace || doc.layout()->grandStaffEnd(s) > s;
    // A character counts as half of 11 pt, turned into staff spaces. With a space of 175 that is
    // about 1.11, so a 10-letter name beside a brace takes 11.1 + 2 + 1.8 = 14.9 spaces, unless a
    // quarter of the line is less.
    const double perChar = 0.5 * 11.0 * HMM_PER_PT / spaceHmm;
    return float(std::min<double>(line / 4.0, chars * perChar + 2.0 + (brace ? 1.8 : 0.0)));
}

} // namespace

bool StaviraPageLayout::paperSize(const ScoreLayoutTemplateParams &params, QSize &size, QString &error)
{
    const QSize p = params.pageSize;
    // Both sides have the same limits, so the test holds for either orientation. On failure size
    // is left untouched.
    if (p.width() < MIN_PAPER || p.height() < MIN_PAPER || p.width() > MAX_PAPER || p.height() > MAX_PAPER) {
        error = tr("Das Papierformat %1 x %2 (1/100 mm) ist ungültig").arg(p.width()).arg(p.height());
        return false;
    }
    size = params.landscape ? QSize(p.height(), p.width()) : p;
    return true;
}

QMargins StaviraPageLayout::clampedMargins(const QMargins &m, const QSize &paper, int minPrintHeight)
{
    // Negative margins count as 0. A pair that leaves less than minPrint shrinks in proportion: on
    // a side of 21000 with 1000 to keep, 30000 and 10000 become 15000 and 5000. The second is the
    // remainder, so rounding cannot push the sum past room, and the 64-bit sums and products
    // cannot overflow.
    auto clampPair = [](int a, int b, int side, int minPrint, int &outA, int &outB) {
        a = std::max(0, a);
        b = std::max(0, b);
        const qint64 room = std::max(0, side - std::max(0, minPrint));
        if (qint64(a) + b > room) {
            outA = int(room * a / std::max<qint64>(1, qint64(a) + b));
            outB = int(room - outA);
        } else {
            outA = a;
            outB = b;
        }
    };
    int l = 0, r = 0, t = 0, b = 0;
    clampPair(m.left(), m.right(), paper.width(), MIN_PAPER, l, r);
    clampPair(m.top(), m.bottom(), paper.height(), minPrintHeight, t, b);
    return QMargins(l, t, r, b);
}

bool StaviraPageLayout::lineWidths(const StaviraDoc &doc, const StaviraEngraver &engraver, float &first, float &other)
{
    const ScoreLayoutTemplateParams &tp = doc.layout()->templateParams();
    QSize paper;
    QString error;
    if (!paperSize(tp, paper, error))
        return false;
    const QMargins m = clampedMargins(tp.margins, paper);
    const double space = engraver.spaceHmm();
    other = float((paper.width() - m.left() - m.right()) / space);
    const float indent = float(std::max(0, std::min(tp.firstSystemIndent, paper.width())) / space);
    // The floor of 1 keeps the first line's width positive when indent and names use up the whole
    // line.
    first = std::max(1.0f, other - indent - namesWidth(doc, space, other));
    return true;
}

StaviraPageLayout::StaviraPageLayout(const StaviraDoc &doc, const StaviraEngraver &engraver, bool systemBar,
                                     bool voiceColors)
    : m_doc(doc)
{
    const ScoreLayoutTemplateParams &tp = doc.layout()->templateParams();
    QSize paper;
    // Unusable paper leaves the page list and the system table empty, so the lookups answer -1,
    // null or an empty list.
    if (!paperSize(tp, paper, m_error))
        return;
    const double space = engraver.spaceHmm();
    const double distTop = tp.systemDistTop * space;
    const double distBetween = tp.systemDistBetween * space;
    const int n = doc.numSystems();
    m_pageOfSystem.assign(size_t(n), -1);
    const QVector<int> &special = doc.specialPageWidths();

    // Appending can move the pages in memory, so a reference to a page must be taken after this
    // call, not held across it.
    auto newPage = [&](double width) {
        Page p;
        p.size = QSizeF(width, paper.height());
        const QMargins pm =
            clampedMargins(tp.margins, QSize(int(width), paper.height()), special.isEmpty() ? MIN_PAPER : 0);
        p.printArea = QRectF(pm.left(), pm.top(), width - pm.left() - pm.right(), paper.height() - pm.top() - pm.bottom());
        m_pages.push_back(p);
        return pm;
    };

    if (!special.isEmpty()) {
        for (int s = 0; s < n; ++s) {
            // A missing or non-positive width falls back to the paper's width.
            const int w = s < special.size() && special[s] > 0 ? std::min(special[s], MAX_PAPER) : paper.width();
            const QMargins pm = newPage(w);
            SystemPlace place;
            place.system = s;
            place.origin = QPointF(pm.left(), pm.top() + distTop);
            place.frame.width = float((w - pm.left() - pm.right()) / space);
            place.frame.justify = true;
            place.frame.startSigns = false;
            place.frame.spreadStaves = false;
            place.frame.braces = false;
            place.frame.systemBar = systemBar;
            place.frame.voiceColors = voiceColors;
            m_pages.back().systems.push_back(place);
            m_pageOfSystem[size_t(s)] = s;
        }
        // m_engraved stays empty on this path, so whoever needs a system engraves it with the
        // frame stored in its place.
        return;
    }

    float firstLine = 0.0f, otherLine = 0.0f;
    // The result can be ignored: the only failure is unusable paper, which is ruled out above.
    lineWidths(doc, engraver, firstLine, otherLine);
    const float names = namesWidth(doc, space, otherLine);
    const double indentHmm = std::max(0, std::min(tp.firstSystemIndent, paper.width())) + names * space;
    const bool justifyLast = tp.justifyLastSystem || doc.divisionParams().justifyLastSystem;
    // Systems are engraved here, so that each stands where what it draws above
    // its staves (tempo marks, bar numbers, high notes) clears the page's texts
    // and the system before it.
    const double clearance = space;
    m_engraved.reserve(size_t(n));
    double nextY = 0.0;      // where the next system stands by the distances
    double prevBottom = 0.0; // the lowest point the system before it draws
    for (int s = 0; s < n; ++s) {
        SystemPlace place;
        place.system = s;
        place.frame.width = s == 0 ? firstLine : otherLine;
        place.frame.justify = s + 1 < n || justifyLast;
        place.frame.startSigns = true;
        place.frame.namesWidth = s == 0 ? names : 0.0f;
        place.frame.systemBar = systemBar;
        place.frame.voiceColors = voiceColors;
        m_engraved.push_back(engraver.engrave(s, place.frame));
        const EngravedSystem &es = m_engraved.back();
        // Extents count downward from the top of the staves, so above is negative for anything
        // drawn over them, and y + above is the highest point drawn.
        const double above = es.extentTop * space;
        const double below = std::max<double>(es.height, es.extentBottom) * space;
        // The stricter of two limits wins. With nextY 9000, prevBottom 9200, clearance 175 and
        // above -350, the system stands at 9200 + 175 + 350 = 9725.
        double y = std::max(nextY, prevBottom + clearance - above);
        // The fit is not tested again on the new page, so a system taller than the print area is
        // still placed there.
        if (m_pages.empty() || (!m_pages.back().systems.empty() && y + below > m_pages.back().printArea.bottom())) {
            newPage(paper.width());
            // The page is already in m_pages, so pageTexts() can be asked about it although the
            // constructor is still running.
            const Page &page = m_pages.back();
            // The distance before the first system is room the page gives when it
            // has it: on a page sized to its system (the signature column's) the
            // system stays at the top margin, where the score view's strip has it.
            y = page.printArea.top() + std::min(distTop, std::max(0.0, page.printArea.height() - below));
            // Below the texts at the top of the page (the title on the first).
            for (const PageText &t : pageTexts(int(m_pages.size()) - 1))
                if (t.anchor.y() < page.size.height() / 2)
                    y = std::max(y, t.anchor.y() + textHeight(t.sizePt) + clearance - above);
        }
        Page &page = m_pages.back();
        const double indent = s == 0 ? indentHmm : 0.0;
        place.origin = QPointF(page.printArea.left() + indent, y);
        page.systems.push_back(place);
        m_pageOfSystem[size_t(s)] = int(m_pages.size()) - 1;
        // nextY measures from the staves and prevBottom from the lowest mark drawn, so a deep note
        // takes up part of the distance before it pushes the next system down.
        nextY = y + es.height * space + distBetween;
        prevBottom = y + es.extentBottom * space;
    }
}

double StaviraPageLayout::textHeight(int sizePt)
{
    // 12 pt gives 1.3 * 12 * 35.28 = 550, or 5.5 mm. The size limits are the same as in
    // pageTexts().
    return 1.3 * std::max(1, std::min(sizePt, 500)) * HMM_PER_PT;
}

const EngravedSystem *StaviraPageLayout::engraved(int system) const
{
    return system >= 0 && system < int(m_engraved.size()) ? &m_engraved[size_t(system)] : nullptr;
}

int StaviraPageLayout::pageOfSystem(int system) const
{
    return system >= 0 && system < int(m_pageOfSystem.size()) ? m_pageOfSystem[size_t(system)] : -1;
}

// The pages do not change after construction, so the pointer lasts as long as the layout.
const StaviraPageLayout::SystemPlace *StaviraPageLayout::placeOf(int system) const
{
    const int p = pageOfSystem(system);
    if (p < 0)
        return nullptr;
    for (const SystemPlace &sp : m_pages[size_t(p)].systems)
        if (sp.system == system)
            return &sp;
    return nullptr;
}

std::vector<StaviraPageLayout::PageText> StaviraPageLayout::pageTexts(int page) const
{
    std::vector<PageText> out;
    if (page < 0 || page >= numPages())
        return out;
    const Page &p = m_pages[size_t(page)];
    const int number = m_doc.layout()->templateParams().firstPageNumber + page;
    for (int i = 0; i < m_doc.numDrawObjs(); ++i) {
        const StaviraDrawObj *o = m_doc.drawObj(i);
        if (o->type() != StaviraDrawObj::TYPE_TEXT || !o->anchor().isPageObjectPos())
            continue;
        const DrawObjProps &props = o->props();
        // The first page shows a text whether or not it is marked for every page.
        if (page > 0 && !props.everyPage)
            continue;
        PageText t;
        t.text = props.text;
        // Every "#" is replaced, in the copy only. With a first page number of 3, "Seite #" on
        // page index 1 reads "Seite 4".
        if (props.pageNumber)
            t.text.replace(QLatin1Char('#'), QString::number(number));
        // For a text relative to the print area, x = 500 with a left margin of 1500 gives an
        // anchor at 2000.
        const QPointF origin = props.relToPrintArea ? p.printArea.topLeft() : QPointF();
        t.anchor = origin + QPointF(props.x, props.y);
        t.family = props.fontFamily;
        t.sizePt = std::max(1, std::min(props.fontSize, 500));
        t.weight = props.fontWeight;
        t.alignment = props.alignment;
        out.push_back(t);
    }
    return out;
}
