/*
 * Keeps an engraver and a page layout for one document and uses them to answer size queries, paint
 * pages and write a PDF. The queries call sync() first, which rebuilds both after invalidate() or
 * when the document's revision has changed. Screen and PDF share one path: writePdf() scales its
 * painter and calls paintPage(), which fetches each system through system(). Pointers handed out
 * must not be kept past the next rebuild.
 */
#include "StaviraPages.h"

#include "StaviraDoc.h"
#include "StaviraEngraver.h"
#include "StaviraPainter.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Stavira", text);
}

} // namespace

StaviraPages::StaviraPages() = default;
StaviraPages::~StaviraPages() = default;

// Only the pointer is kept, so the document has to live until another one, or null, is set.
void StaviraPages::setDoc(const StaviraDoc *doc)
{
    m_doc = doc;
    invalidate();
}

// systemBar and voiceColors are built into the systems' frames, so the old layout cannot be reused
// with a new look.
void StaviraPages::setLook(const Look &look)
{
    m_look = look;
    invalidate();
}

void StaviraPages::invalidate()
{
    m_valid = false;
    m_systems.clear();
    m_layout.reset();
    m_engraver.reset();
}

void StaviraPages::sync()
{
    if (!m_doc) {
        invalidate();
        return;
    }
    // A change to the document that leaves its revision as it was would not be noticed here.
    if (m_valid && m_revision == m_doc->revision())
        return;
    // These systems were engraved with the old layout's frames, so they go together with it.
    m_systems.clear();
    m_layout.reset();
    m_engraver = std::make_unique<StaviraEngraver>(*m_doc);
    m_layout = std::make_unique<StaviraPageLayout>(*m_doc, *m_engraver, m_look.systemBar, m_look.voiceColors);
    m_revision = m_doc->revision();
    m_valid = true;
}

const StaviraPageLayout *StaviraPages::layout()
{
    sync();
    return m_layout.get();
}

const StaviraEngraver *StaviraPages::engraver()
{
    sync();
    return m_engraver.get();
}

int StaviraPages::numPages()
{
    sync();
    // Unusable paper still gives a layout, but one without pages, so the count is 0 then too.
    return m_layout ? m_layout->numPages() : 0;
}

QSizeF StaviraPages::pageSize(int page)
{
    sync();
    if (!m_layout || page < 0 || page >= m_layout->numPages())
        return QSizeF();
    return m_layout->pages()[size_t(page)].size;
}

double StaviraPages::spaceHmm()
{
    sync();
    return m_engraver ? m_engraver->spaceHmm() : 0.0;
}

const EngravedSystem *StaviraPages::system(int system)
{
    sync();
    if (!m_layout)
        return nullptr;
    const StaviraPageLayout::SystemPlace *place = m_layout->placeOf(system);
    if (!place)
        return nullptr;
    // Paper pages were engraved during layout. Strip systems are engraved at their first request
    // and then kept in m_systems.
    if (const EngravedSystem *es = m_layout->engraved(system))
        return es;
    auto it = m_systems.find(system);
    if (it == m_systems.end())
        it = m_systems.emplace(system, m_engraver->engrave(system, place->frame)).first;
    return &it->second;
}

void StaviraPages::paintPage(QPainter *painter, int page)
{
    sync();
    if (!m_layout || page < 0 || page >= m_layout->numPages())
        return;
    // pg stays valid through the loop below: system() syncs again, but rebuilds nothing while the
    // revision is unchanged.
    const StaviraPageLayout::Page &pg = m_layout->pages()[size_t(page)];
    const QRectF rect(QPointF(0, 0), pg.size);
    painter->save();
    painter->fillRect(rect, m_look.paper);
    if (m_look.printFrame) {
        // A pen of width 0 stays one device pixel wide at any scale.
        painter->setPen(QPen(QColor(160, 160, 160), 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(pg.printArea);
    }
    if (m_look.pageFrame) {
        painter->setPen(QPen(QColor(120, 120, 120), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect);
    }
    const double space = m_engraver->spaceHmm();
    for (const StaviraPageLayout::SystemPlace &place : pg.systems)
        if (const EngravedSystem *es = system(place.system))
            StaviraPainter::paintSystem(painter, *es, place.origin, space);
    StaviraPainter::paintPageTexts(painter, m_layout->pageTexts(page));
    painter->restore();
}

bool StaviraPages::writePdf(QPdfWriter *writer, QString &error, const std::function<void(int)> &beforePage)
{
    if (!writer) {
        error = tr("Kein PDF-Ziel angegeben");
        return false;
    }
    if (!m_doc) {
        error = tr("Es ist kein Dokument zum Drucken da");
        return false;
    }
    sync();
    // With a document set, sync() has always built a layout, so m_layout is not null here.
    if (!m_layout->isValid()) {
        error = m_layout->error();
        return false;
    }
    const ScoreLayoutTemplateParams &tp = m_doc->layout()->templateParams();
    const bool strip = !m_doc->specialPageWidths().isEmpty();
    auto pageLayoutOf = [&](int page) {
        const QSizeF size = pageSize(page);
        // Strip pages have their own widths; the others the template's sheet and orientation.
        const QSizeF upright = strip ? size : QSizeF(tp.pageSize);
        // A strip page's size already has the sides swapped, so turning it to landscape as well
        // would swap them twice.
        const bool landscape = !strip && tp.landscape;
        return QPageLayout(QPageSize(upright / 100.0, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                           landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    };
    // The first sheet's size has to be set before begin(), which opens that page.
    writer->setPageLayout(pageLayoutOf(0));
    QPainter painter;
    if (!painter.begin(writer)) {
        error = tr("Die PDF-Datei kann nicht geschrieben werden");
        return false;
    }
    // Converts 1/100 mm to device dots: at 1200 dpi the factor is about 0.472, so 21000 becomes
    // 9921 dots.
    const double scale = writer->resolution() / 2540.0;
    for (int page = 0; page < numPages(); ++page) {
        if (page > 0) {
            // The layout applies to the page newPage() opens, so it is set first.
            writer->setPageLayout(pageLayoutOf(page));
            if (!writer->newPage()) {
                error = tr("Die PDF-Datei kann nicht geschrieben werden");
                painter.end();
                return false;
            }
        }
        // The callback gets the index from 0, once the page is open and before anything is painted
        // on it.
        if (beforePage)
            beforePage(page);
        // Restoring after each page keeps the scale from multiplying from page to page.
        painter.save();
        painter.scale(scale, scale);
        paintPage(&painter, page);
        painter.restore();
    }
    if (!painter.end()) {
        error = tr("Die PDF-Datei kann nicht geschrieben werden");
        return false;
    }
    return true;
}
