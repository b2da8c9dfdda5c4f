/*
 * Hands the time bar to the base as x and the score bar as y; painting is a placeholder.
 */
#include "ScoreWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

ScoreWidget::ScoreWidget(RecogView *view, ScrollZoomWidget *timeBar, ScrollZoomWidget *scoreBar)
    : ScrollZoomClientWidget(timeBar, scoreBar), m_view(view)
{
    setObjectName(QStringLiteral("ScoreWidget"));
}

void ScoreWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
