/*
 * Hands both bars to the scroll-zoom base class and leaves the drawing to the placeholder painter.
 */
#include "SpecWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

SpecWidget::SpecWidget(RecogView *view, ScrollZoomWidget *timeBar, ScrollZoomWidget *frqBar)
    : ScrollZoomClientWidget(timeBar, frqBar), m_view(view)
{
    setObjectName(QStringLiteral("SpecWidget"));
}

void SpecWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
