/*
 * Steers a row of buttons by keyboard and paints the focus frame to match. A key press shows the
 * frame, acts on the button or moves the focus: sideways among the children of the same parent, up
 * and down along the window's focus chain into another row. takesFocus decides which buttons a row
 * offers. The frame depends on an attribute of the whole window, which the key handler sets and
 * paintEvent reads.
 */
#include "myToolButton.h"

#include "ActionButtonBinding.h"
#include "ToolStyles.h"

#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolBar>

#include <limits>

namespace VltHelper {

namespace {

QPoint globalCentre(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

bool takesFocus(const QWidget *w)
{
    // Visibility is asked relative to the parent, so a button in a row that is not on screen yet
    // still counts.
    return w->isEnabled() && w->isVisibleTo(w->parentWidget()) && (w->focusPolicy() & Qt::TabFocus);
}

// A menu in the focus chain stands for the widget its focus finally goes to.
QWidget *resolveMenu(QWidget *w)
{
    if (!qobject_cast<QMenu *>(w))
        return w;
    // A menu leads to its panel, the panel to a row and the row to a button; a menu without a
    // proxy is returned itself.
    while (w->focusProxy())
        w = w->focusProxy();
    return w;
}

} // namespace

myToolButton::myToolButton(QWidget *parent)
    : DblToolButton(parent)
{
    setStyle(myToolButtonStyle::instance());
}

void myToolButton::setHideDropdownArrow(bool hide)
{
    m_hideDropdownArrow = hide;
    updateGeometry();
    update();
}

QSize myToolButton::sizeHint() const
{
    QSize size = DblToolButton::sizeHint();
    // Only a MenuButtonPopup button reserves a separate strip for the arrow, so only there is
    // width taken off.
    if (m_hideDropdownArrow && menu() && popupMode() == MenuButtonPopup) {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        size.rwidth() -= style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    }
    return size;
}

void myToolButton::openPopupMenu()
{
    showMenu();
}

void myToolButton::closePopupMenu()
{
    if (menu())
        menu()->close();
}

void myToolButton::updateButtonStatusFromAction()
{
    mirrorActionOnButton(this, defaultAction(), 0, true);
}

bool myToolButton::keyboardFocusShown() const
{
    return window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void myToolButton::showKeyboardFocus()
{
    window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
}

void myToolButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The first key only shows where the focus is; the next one acts.
        if (!keyboardFocusShown()) {
            showKeyboardFocus();
            update();
        } else {
            activateByKey();
        }
        return;
    case Qt::Key_Right:
    case Qt::Key_Left:
        moveAlongRow(event->key() == Qt::Key_Right);
        showKeyboardFocus();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        moveAcrossRows(event->key() == Qt::Key_Down);
        showKeyboardFocus();
        return;
    default:
        DblToolButton::keyPressEvent(event);
    }
}

void myToolButton::activateByKey()
{
    if (menu() && popupMode() == InstantPopup) {
        bool proceed = true;
        // The signal carries proceed by reference, so a receiver must be connected directly for
        // its answer to count here.
        emit si_menuPoppingUp(proceed);
        if (proceed)
            showMenu();
    } else {
        click();
    }
}

void myToolButton::moveAlongRow(bool forwards)
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    // Only widgets that can take the focus count as neighbours (a tool bar also
    // holds its hidden extension button).
    QList<QWidget *> neighbours;
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && (w == this || takesFocus(w)))
            neighbours << w;
    }
    // This button is in the list even if it would not qualify itself, so indexOf finds it. At an
    // end of the row the index becomes -1 or the size, and the focus stays.
    const int i = neighbours.indexOf(this) + (forwards ? 1 : -1);
    if (i >= 0 && i < neighbours.size())
        neighbours[i]->setFocus(forwards ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void myToolButton::moveAcrossRows(bool down)
{
    QWidget *ownBar = parentWidget();
    QSet<QWidget *> visited{this};
    QWidget *target = nullptr;
    // The focus chain is a ring. Recording each widget before its menu is resolved guarantees an
    // end, even when several menus lead to the same button.
    for (QWidget *w = this;;) {
        w = down ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || visited.contains(w))
            break;
        visited.insert(w);
        w = resolveMenu(w);
        // Skips the rest of this row, and a menu whose proxy leads back to this button.
        if (w != this && w != ownBar && w->parentWidget() != ownBar) {
            target = w;
            break;
        }
    }
    if (!target)
        return;
    const Qt::FocusReason reason = down ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    // A row reached itself or through one of its buttons: the button nearest to this one.
    auto *bar = qobject_cast<QToolBar *>(target);
    if (!bar)
        bar = qobject_cast<QToolBar *>(target->parentWidget());
    if (bar && bar != ownBar) {
        const QPoint from = globalCentre(this);
        QWidget *nearest = nullptr;
        qint64 best = std::numeric_limits<qint64>::max();
        for (QObject *child : bar->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            if (!w || !takesFocus(w))
                continue;
            const QPoint d = globalCentre(w) - from;
            // Squared distance in 64 bits: 30 right and 40 down gives 2500. On a tie the earlier
            // child wins.
            const qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (dist < best) {
                best = dist;
                nearest = w;
            }
        }
        // With no button able to take the focus, the widget found in the chain stays the target.
        if (nearest)
            target = nearest;
    }
    target->setFocus(reason);
}

void myToolButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // A focus gained by the mouse or by an opening panel shows no frame.
    if (!keyboardFocusShown())
        option.state &= ~QStyle::State_HasFocus;
    if (m_hideDropdownArrow)
        option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace VltHelper
