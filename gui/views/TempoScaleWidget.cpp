/*
 * Gives the scroll-zoom base a pitch bar but null for the time bar, and paints a placeholder.
 */
#include "TempoScaleWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

TempoScaleWidget::TempoScaleWidget(RecogView *view, ScrollZoomWidget *pitchBar)
    : ScrollZoomClientWidget(nullptr, pitchBar), m_view(view)
{
    setObjectName(QStringLiteral("TempoScaleWidget"));
}

void TempoScaleWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
