#pragma once
// The page preview of a score: the score library's page view set up as a
// read-only, single-column view of whole pages that always zooms to exactly
// one page width, also after every resize. The export dialog shows its built
// score in it; the guided main widget's export tab adds a cursor. GUI thread
// only.
#include "StaviraView.h"

class StaviraAbstractDoc;

class ScoreMiniPreview : public StaviraView
{
    Q_OBJECT
public:
    explicit ScoreMiniPreview(QWidget *parent = nullptr);

    // Shows the document (null: nothing, after scrolling back to the origin)
    // zoomed to one page width.
    void setDocFitWidth(StaviraAbstractDoc *doc);
    // Draws every page now; the page count, 0 without a document.
    int forceDrawAllPages();
    // The caret and selection in the program's green, set by clicking.
    void enableCursor();

    QSize sizeHint() const override { return QSize(650, 450); }

protected:
    void resizeEvent(QResizeEvent *event) override;
};
