/*
 * Ties a scroll-zoom client to the score bar for y only, so x stays unscrolled; painting is a
 * placeholder.
 */
#include "ScoreSignatureWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

ScoreSignatureWidget::ScoreSignatureWidget(RecogView *view, ScrollZoomWidget *scoreBar)
    : ScrollZoomClientWidget(nullptr, scoreBar), m_view(view)
{
    setObjectName(QStringLiteral("ScoreSignatureWidget"));
}

void ScoreSignatureWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
