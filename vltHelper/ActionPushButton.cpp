/*
 * Connects a push button to its action through the shared helpers; a changed mask or ampersand
 * setting copies the action's look again at once.
 */
#include "ActionPushButton.h"

#include "ActionButtonBinding.h"

namespace VltHelper {

ActionPushButton::ActionPushButton(QWidget *parent)
    : QPushButton(parent)
{
}

void ActionPushButton::setAction(QAction *action)
{
    // The click is always connected, so IgnoreClickTrigger has no effect here.
    bindActionToButton(this, m_action, action, true);
}

void ActionPushButton::setIgnoreMask(int mask)
{
    if (mask == m_ignoreMask)
        return;
    m_ignoreMask = mask;
    updateButtonStatusFromAction();
}

void ActionPushButton::setKeepAmpersand(bool keep)
{
    if (keep == m_keepAmpersand)
        return;
    m_keepAmpersand = keep;
    updateButtonStatusFromAction();
}

void ActionPushButton::updateButtonStatusFromAction()
{
    mirrorActionOnButton(this, m_action, m_ignoreMask, m_keepAmpersand);
}

} // namespace VltHelper
