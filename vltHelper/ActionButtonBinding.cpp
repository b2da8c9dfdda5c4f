/*
 * Copies the look and state of a QAction onto a button, with one ignore bit for each of text, icon
 * and the two tips.
 */
#include "ActionButtonBinding.h"

namespace VltHelper {

void mirrorActionOnButton(QAbstractButton *button, const QAction *action, int ignoreMask, bool keepAmpersand)
{
    if (!action)
        return;
    if (!(ignoreMask & IgnoreText)) {
        QString text = action->text();
        if (!keepAmpersand)
            text.remove(QLatin1Char('&'));
        button->setText(text);
    }
    if (!(ignoreMask & IgnoreIcon))
        button->setIcon(action->icon());
    if (!(ignoreMask & IgnoreStatusTip))
        button->setStatusTip(action->statusTip());
    if (!(ignoreMask & IgnoreToolTip))
        button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    // Must come before setChecked, which has no effect on a button that is not checkable.
    button->setCheckable(action->isCheckable());
    button->setChecked(action->isChecked());
}

} // namespace VltHelper
