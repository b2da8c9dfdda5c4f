#pragma once
// The pages of a document as one view or one PDF shows them: the engraver and
// the page layout of the document's current state, the systems engraved on
// demand, the page painter and the PDF writer. The page view and the PDF
// export share it, so both draw through one code path.
//
// The geometry follows the document: every call brings it up to the
// document's revision first. GUI thread only.
#include "EngravedSystem.h"
#include "StaviraPageLayout.h"

#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QPainter;
class QPdfWriter;
class StaviraDoc;
class StaviraEngraver;

class StaviraPages
{
public:
    struct Look
    {
        QColor paper = Qt::white;
        bool pageFrame = false;
        bool printFrame = false;
        bool systemBar = true;
        bool voiceColors = false;
    };

    StaviraPages();
    ~StaviraPages();
    StaviraPages(const StaviraPages &) = delete;
    StaviraPages &operator=(const StaviraPages &) = delete;

    void setDoc(const StaviraDoc *doc);
    const StaviraDoc *doc() const { return m_doc; }
    void setLook(const Look &look);
    const Look &look() const { return m_look; }
    // Drops every cached geometry (the next call lays out anew).
    void invalidate();

    // The layout of the document's current state; null without a document.
    const StaviraPageLayout *layout();
    const StaviraEngraver *engraver();
    int numPages();
    // A page's size in 1/100 mm; empty for a page that does not exist.
    QSizeF pageSize(int page);
    // A system as engraved for its place on its page; null when it has none.
    const EngravedSystem *system(int system);
    // The staff space in 1/100 mm (0 without a document).
    double spaceHmm();

    // Draws a page in its own coordinates (1/100 mm from its top-left corner).
    void paintPage(QPainter *painter, int page);
    // One PDF page per page, page size and orientation from the document;
    // beforePage(i) runs before page i is drawn. False with the reason when
    // there is nothing to lay out or painting cannot start.
    bool writePdf(QPdfWriter *writer, QString &error, const std::function<void(int)> &beforePage);

private:
    void sync();

    const StaviraDoc *m_doc = nullptr;
    Look m_look;
    quint64 m_revision = 0;
    bool m_valid = false;
    std::unique_ptr<StaviraEngraver> m_engraver;
    std::unique_ptr<StaviraPageLayout> m_layout;
    std::map<int, EngravedSystem> m_systems;
};
