/*
 * Paints a placeholder; the view is only remembered and does not become the widget's parent.
 */
#include "VoiceWidget.h"

#include "gui/views/PlaceholderPaint.h"
#include "gui/views/RecogView.h"

VoiceWidget::VoiceWidget(RecogView *view) : m_view(view) { setObjectName(QStringLiteral("VoiceWidget")); }

void VoiceWidget::paintEvent(QPaintEvent *) { paintPlaceholder(this); }
