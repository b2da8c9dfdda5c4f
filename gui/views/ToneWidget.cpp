/*
 * Scrolls and zooms on both bars, which go straight to the base; painting is still a placeholder.
 */
#include "ToneWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

ToneWidget::ToneWidget(RecogView *view, ScrollZoomWidget *timeBar, ScrollZoomWidget *pitchBar)
    : ScrollZoomClientWidget(timeBar, pitchBar), m_view(view)
{
    setObjectName(QStringLiteral("ToneWidget"));
}

void ToneWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
