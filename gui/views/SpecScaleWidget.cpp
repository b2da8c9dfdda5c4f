/*
 * Ties the widget to the frequency bar alone, passing null for the other, and paints a
 * placeholder.
 */
#include "SpecScaleWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

SpecScaleWidget::SpecScaleWidget(RecogView *view, ScrollZoomWidget *frqBar)
    : ScrollZoomClientWidget(nullptr, frqBar), m_view(view)
{
    setObjectName(QStringLiteral("SpecScaleWidget"));
}

void SpecScaleWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
