/*
 * Takes both size hints from the current page while m_sizeFollowsCurrent is set, and copies the
 * page's size policy at each page change.
 */
#include "QStackedWidgetX.h"

namespace VltHelper {

QStackedWidgetX::QStackedWidgetX(QWidget *parent) : QStackedWidget(parent)
{
    connect(this, &QStackedWidget::currentChanged, this, &QStackedWidgetX::on_currentChanged);
}

void QStackedWidgetX::setSizeFollowsCurrent(bool follows)
{
    m_sizeFollowsCurrent = follows;
}

QSize QStackedWidgetX::sizeHint() const
{
    if (m_sizeFollowsCurrent && currentWidget())
        return currentWidget()->sizeHint();
    return QStackedWidget::sizeHint();
}

QSize QStackedWidgetX::minimumSizeHint() const
{
    if (m_sizeFollowsCurrent && currentWidget())
        return currentWidget()->minimumSizeHint();
    return QWidget::minimumSizeHint();
}

// The index is -1 once the stack has no page. updateGeometry makes the surrounding layout ask for
// the new hints.
void QStackedWidgetX::on_currentChanged(int nIndex)
{
    if (!m_sizeFollowsCurrent || nIndex < 0)
        return;
    if (QWidget *page = widget(nIndex))
        setSizePolicy(page->sizePolicy());
    updateGeometry();
}

} // namespace VltHelper
