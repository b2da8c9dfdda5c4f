/*
 * Has the menu close itself by sending Return to the outermost menu instead of closing each level.
 * The panel's Return signal and onButtonClicked both end in trigger().
 */
#include "myWidgetAction.h"

#include "myActPanel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

namespace VltHelper {

myWidgetAction::myWidgetAction(QMenu *parent)
    : QWidgetAction(parent)
    , m_panel(new myActPanel)
{
    setDefaultWidget(m_panel);
    if (parent)
        parent->setFocusProxy(m_panel);
    connect(m_panel, &myActPanel::onReturnKey, this, &myWidgetAction::trigger);
}

void myWidgetAction::trigger()
{
    QMenu *outer = qobject_cast<QMenu *>(parent());
    if (!outer)
        return;
    while (auto *up = qobject_cast<QMenu *>(outer->parentWidget()))
        outer = up;
    // Return acts on the active entry, so this comes before the key.
    outer->setActiveAction(this);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(outer, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(outer, &release);
}

void myWidgetAction::onButtonClicked()
{
    // Stored first, so the data is ready when the entry is triggered.
    setData(QVariant::fromValue<QObject *>(sender()));
    trigger();
}

} // namespace VltHelper
