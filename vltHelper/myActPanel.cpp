/*
 * Turns the keys its children leave unhandled into signals and, when shown, finds a widget for the
 * focus. A row set with setPanelFocusWidget comes first, through its proxy. Without one, the first
 * child that can take the focus gets it, and failing that the panel itself.
 */
#include "myActPanel.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QToolButton>

namespace VltHelper {

myActPanel::myActPanel(QWidget *parent)
    : QWidget(parent)
{
}

void myActPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit onReturnKey();
    else if (event->matches(QKeySequence::HelpContents))
        emit onHelp();
    else
        QWidget::keyPressEvent(event);
}

void myActPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Emitted before the focus is placed, so a directly connected receiver can still choose the
    // row.
    emit onPopup();
    if (m_focusWidget) {
        // A proxy set earlier is kept, so a row can point to its checked button.
        if (!m_focusWidget->focusProxy()) {
            // The first visible one: a tool bar's first child is its hidden extension button.
            for (QObject *child : m_focusWidget->children()) {
                auto *button = qobject_cast<QToolButton *>(child);
                if (button && button->isVisibleTo(m_focusWidget)) {
                    m_focusWidget->setFocusProxy(button);
                    break;
                }
            }
        }
        setFocusProxy(m_focusWidget);
        m_focusWidget->setFocus(Qt::PopupFocusReason);
        return;
    }
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->focusPolicy() != Qt::NoFocus && child->isEnabled() && child->isVisibleTo(this)) {
            child->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    setFocus(Qt::PopupFocusReason);
}

} // namespace VltHelper
