/*
 * Sets up the beat strip on its scroll-zoom bar and paints a placeholder as its content.
 */
#include "BeatWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

BeatWidget::BeatWidget(RecogView *view, ScrollZoomWidget *timeBar)
    : ScrollZoomClientWidget(timeBar, nullptr), m_view(view)
{
    setObjectName(QStringLiteral("BeatWidget"));
}

void BeatWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
