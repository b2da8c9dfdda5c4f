#include "QMenuX.h"

#include "VltToolsGui.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace VltHelper {

QMenuX::QMenuX(QWidget *parent) : QMenu(parent) {}

void QMenuX::suppressAdaptGeomOnEachVis()
{
    adaptGeomOnEachVis = false;
}

void QMenuX::adaptGeometry()
{
    // A panel that has just changed posts its new size hint; take it in first.
    QCoreApplication::processEvents();
    resize(1, 1);
    adjustSize();
    move(clampToScreen(pos(), frameSize(), this));
}

void QMenuX::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    if (adaptGeomOnEachVis || adaptGeomOnNextShow)
        adaptGeometry();
    adaptGeomOnNextShow = false;

    QWidget *focus = focusWidget();
    if (focus && isFocusable(focus))
        focus->setFocus(Qt::OtherFocusReason);
    else if (QWidget *first = nextFocusableChild(this, this))
        first->setFocus(Qt::OtherFocusReason);
}

void QMenuX::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers chord =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && chord == Qt::NoModifier) {
        // Without a default button the key selects the menu's current entry as usual.
        for (QPushButton *button : findChildren<QPushButton *>()) {
            if (button->isVisible() && button->isEnabled() && button->isDefault()) {
                button->click();
                event->accept();
                return;
            }
        }
    }
    // A bare Alt would close the menu (it opens the menu bar): keep the panel open.
    if (key == Qt::Key_Alt) {
        event->accept();
        return;
    }
    QMenu::keyPressEvent(event);
}

} // namespace VltHelper
