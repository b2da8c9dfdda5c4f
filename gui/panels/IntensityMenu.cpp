/*
 * Accepts any object as the view; one that is not a RecogView is treated like none and disables
 * the popup.
 */
#include "IntensityMenu.h"

#include "gui/views/RecogView.h"

IntensityMenu::IntensityMenu(QWidget *parent) : VltHelper::PopupWidget(parent)
{
    setObjectName(QStringLiteral("IntensityMenu"));
    updateFromView(nullptr);
}

void IntensityMenu::updateFromView(QObject *view)
{
    ++m_updateCount;
    m_view = qobject_cast<RecogView *>(view);
    setEnabled(m_view && m_view->displayMode() != RecogView::ModeVoices);
}
