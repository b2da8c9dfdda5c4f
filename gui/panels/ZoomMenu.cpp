/*
 * Keeps the popup in step with the current view: the object, null included, passes through two
 * casts, and a negative total zoom disables it.
 */
#include "ZoomMenu.h"

#include "gui/views/AbstractView.h"
#include "gui/views/RecogView.h"

ZoomMenu::ZoomMenu(QWidget *parent) : VltHelper::PopupWidget(parent)
{
    setObjectName(QStringLiteral("ZoomMenu"));
    updateFromView(nullptr);
}

void ZoomMenu::updateFromView(QObject *view)
{
    ++m_updateCount;
    m_view = qobject_cast<AbstractView *>(view);
    m_recogView = qobject_cast<RecogView *>(view);
    setEnabled(m_recogView && m_recogView->totalZoom() >= 0.0);
}
