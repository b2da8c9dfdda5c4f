#pragma once
// The pages of a score document: paper and margins from the layout template,
// the systems placed on them, and the page objects (texts placed on the page)
// with their anchors. All lengths in 1/100 mm from a page's top-left corner.
//
// Pages: the template's upright paper, its sides swapped for landscape, with
// margins clamped so that at least 10 mm of print area remain each way. The
// first system of a page stands the template's "before the first system"
// distance below the upper margin (less when the print area has no room for
// it below the system: at the margin on a page as high as its system), the
// systems the "between" distance apart
// (both in staff spaces), and a page takes as many systems as fit, at least
// one. A system moves further down where what it draws above its staves
// (tempo marks, bar numbers, high notes) would meet the texts at the top of
// its page or what the system before it draws below. A document with special
// page widths is a strip instead: page i shows system i at its given width,
// without signs at the system's start; its caller sizes the page to the
// system, so the top and bottom margins stay as given while they fit the paper
// (a system lower than 10 mm keeps its place).
#include "ScoreLayoutTemplateParams.h"
#include "StaviraEngraver.h"

#include <QMargins>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class StaviraDoc;

class StaviraPageLayout
{
public:
    // Paper sides accepted, 1/100 mm (1 cm to 5 m).
    static constexpr int MIN_PAPER = 1000;
    static constexpr int MAX_PAPER = 500000;

    struct SystemPlace
    {
        int system = 0;
        // Top-left corner of the system's staves (x after names and indent).
        QPointF origin;
        StaviraEngraver::Frame frame;
    };
    struct Page
    {
        QSizeF size;
        QRectF printArea;
        std::vector<SystemPlace> systems;
    };
    // A text on a page: drawn from its anchor by its alignment (left, right or
    // centred on x; its top at y).
    struct PageText
    {
        QString text;
        QPointF anchor;
        QString family;
        int sizePt = 12;
        int weight = 50;
        int alignment = 1;
    };

    StaviraPageLayout(const StaviraDoc &doc, const StaviraEngraver &engraver, bool systemBar = true,
                      bool voiceColors = false);

    // False when nothing can be laid out (unusable paper), with the reason.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    const std::vector<Page> &pages() const { return m_pages; }
    int numPages() const { return int(m_pages.size()); }
    // The page showing a system; -1 when none does.
    int pageOfSystem(int system) const;
    const SystemPlace *placeOf(int system) const;
    // The page objects on a page: texts placed on the page, with "#" of a page
    // number field replaced by the page's number.
    std::vector<PageText> pageTexts(int page) const;
    // A system as engraved for its place (pages of paper; strips engrave on
    // demand and give null here).
    const EngravedSystem *engraved(int system) const;
    // The height given to a line of a page text when systems make room for
    // it, 1/100 mm (1.3 times its size, so that every usual font fits).
    static double textHeight(int sizePt);

    // The paper as laid out (landscape swapped), or false with a reason.
    static bool paperSize(const ScoreLayoutTemplateParams &params, QSize &size, QString &error);
    // The margins kept inside the paper (at least 10 mm of print area each way;
    // minPrintHeight sets the height kept instead).
    static QMargins clampedMargins(const QMargins &margins, const QSize &paper, int minPrintHeight = MIN_PAPER);
    // Width of the first system's line and of the others, in staff spaces
    // (what the division into systems fills); false without usable paper.
    static bool lineWidths(const StaviraDoc &doc, const StaviraEngraver &engraver, float &first, float &other);

private:
    const StaviraDoc &m_doc;
    std::vector<Page> m_pages;
    std::vector<int> m_pageOfSystem;
    std::vector<EngravedSystem> m_engraved;
    QString m_error;
};
