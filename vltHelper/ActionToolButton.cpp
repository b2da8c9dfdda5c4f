/*
 * Connects a tool button to its action through the shared helpers, from the constructor or later
 * through setAction.
 */
#include "ActionToolButton.h"

#include "ActionButtonBinding.h"

namespace VltHelper {

ActionToolButton::ActionToolButton(QWidget *parent, QAction *action)
    : QToolButton(parent)
{
    if (action)
        setAction(action);
}

void ActionToolButton::setAction(QAction *action)
{
    // The click bit is evaluated here alone; setIgnoreMask refreshes the look but leaves the
    // connections alone.
    bindActionToButton(this, m_action, action, !(m_ignoreMask & IgnoreClickTrigger));
}

void ActionToolButton::setIgnoreMask(int mask)
{
    if (mask == m_ignoreMask)
        return;
    m_ignoreMask = mask;
    updateButtonStatusFromAction();
}

void ActionToolButton::updateButtonStatusFromAction()
{
    mirrorActionOnButton(this, m_action, m_ignoreMask, true);
}

} // namespace VltHelper
