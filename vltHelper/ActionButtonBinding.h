#pragma once
// What the two action-mirroring buttons share: binding to an action and taking
// over its look. Both connect with Qt::UniqueConnection, so that binding the
// action already bound never doubles a connection (one click, one trigger).
#include <QAbstractButton>
#include <QAction>
#include <QPointer>

namespace VltHelper {

// Bits of the buttons' ignoreMask: a set bit keeps the button's own value.
enum ActionButtonIgnore {
    IgnoreText = 0x01,
    IgnoreIcon = 0x02,
    IgnoreStatusTip = 0x04,
    IgnoreToolTip = 0x08,
    IgnoreClickTrigger = 0x10, // tool button only: a click does not trigger the action
};

// Text (without "&" unless keepAmpersand), icon and tips unless ignored, then
// enabled, checkable and checked always. Nothing without an action.
void mirrorActionOnButton(QAbstractButton *button, const QAction *action, int ignoreMask, bool keepAmpersand);

// Unbinds the previous action when it differs, stores the new one, refreshes the
// button and connects the new action's changes (and the button's click to its
// trigger when connectClick). A null action unbinds and keeps the last look.
template <class Button>
void bindActionToButton(Button *button, QPointer<QAction> &bound, QAction *action, bool connectClick)
{
    if (bound && bound != action) {
        QObject::disconnect(bound, &QAction::changed, button, &Button::updateButtonStatusFromAction);
        QObject::disconnect(button, &QAbstractButton::clicked, bound, &QAction::trigger);
    }
    bound = action;
    button->updateButtonStatusFromAction();
    if (!action)
        return;
    QObject::connect(action, &QAction::changed, button, &Button::updateButtonStatusFromAction,
                     Qt::UniqueConnection);
    if (connectClick)
        QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger, Qt::UniqueConnection);
}

} // namespace VltHelper
