/*
 * Has no time bar (null goes to the base), only the pitch bar, and paints a placeholder.
 */
#include "ToneScaleWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

ToneScaleWidget::ToneScaleWidget(RecogView *view, ScrollZoomWidget *pitchBar)
    : ScrollZoomClientWidget(nullptr, pitchBar), m_view(view)
{
    setObjectName(QStringLiteral("ToneScaleWidget"));
}

void ToneScaleWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
