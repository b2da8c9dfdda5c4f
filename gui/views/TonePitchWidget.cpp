/*
 * Follows the pitch bar alone, since the base gets null as time bar; painting is a placeholder.
 */
#include "TonePitchWidget.h"

#include "PlaceholderPaint.h"
#include "RecogView.h"

TonePitchWidget::TonePitchWidget(RecogView *view, ScrollZoomWidget *pitchBar)
    : ScrollZoomClientWidget(nullptr, pitchBar), m_view(view)
{
    setObjectName(QStringLiteral("TonePitchWidget"));
}

void TonePitchWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
