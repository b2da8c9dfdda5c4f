/*
 * Collects stateless helpers around Qt widgets, menus and painting. Several only pass the call on
 * to a foundation function, while the others work around a Qt rule, such as exclusive button
 * groups or pages nested in tab widgets. The widgets passed in carry all the state, and most
 * pointers are used without a null check.
 */
#include "VltToolsGui.h"

#include "QMenuX.h"
#include "ToolsGui.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace VltHelper {

bool isFocusable(QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

QWidget *nextFocusableChild(QWidget *start, QWidget *within)
{
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        // A widget with a focus proxy hands its focus on, so it is passed over. isAncestorOf is
        // false for the widget itself, so within is never the result.
        if (!w->focusProxy() && isFocusable(w) && (!within || within->isAncestorOf(w)))
            return w;
    }
    return nullptr;
}

bool isSelfOrAncestor(QWidget *ancestor, QWidget *widget)
{
    if (!ancestor)
        return false;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

void bringToFrontInTabs(QWidget *widget)
{
    // The walk goes on past the first tab widget, so with nested tabs the inner page is selected
    // first and then the outer one.
    for (QWidget *p = widget; p; p = p->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(p);
        if (!tabs)
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            // A page is not a direct child of its QTabWidget, as a stacked widget lies between, so
            // each page is tested as an ancestor.
            if (isSelfOrAncestor(tabs->widget(i), widget)) {
                tabs->setCurrentIndex(i);
                break;
            }
        }
    }
}

void setPropertyAndRepolish(QWidget *widget, const char *name, const QVariant &value)
{
    setPropertyRepolish(widget, name, value);
}

void setBackgroundColor(QWidget *widget, const QColor &colour)
{
    setStyleSheetBackground(widget, colour);
}

QPoint clampToScreen(QPoint pos, QSize size, QWidget *widget)
{
    return keepOnScreen(pos, size, widget);
}

QRectF mapRectToViewport(QGraphicsView *view, const QRectF &sceneRect)
{
    return view->viewportTransform().mapRect(sceneRect);
}

QString modifierKeyName(Qt::KeyboardModifiers modifiers)
{
    // An exact match: with Shift held as well, the text comes from modifierKeyText.
    if (modifiers == (Qt::ControlModifier | Qt::AltModifier))
        return QStringLiteral("AltGr");
    return modifierKeyText(modifiers);
}

int checkBoxState(QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    default:
        return -1;
    }
}

void setCheckBoxState(QCheckBox *box, int state, bool leaveTristate)
{
    // With state 0 or 1 and leaveTristate false, the box keeps the tri-state mode it had.
    if (state < 0)
        box->setTristate(true);
    else if (leaveTristate)
        box->setTristate(false);
    box->setCheckState(state < 0 ? Qt::PartiallyChecked : state == 0 ? Qt::Unchecked : Qt::Checked);
}

int invertTriState(int value, bool invert)
{
    if (!invert)
        return value;
    return value == 0 ? 1 : value == 1 ? 0 : value;
}

void setCheckedButton(QButtonGroup *group, int id)
{
    if (id == -1) {
        uncheckAll(group);
        return;
    }
    // An unknown id leaves the present choice as it is.
    if (QAbstractButton *button = group->button(id))
        button->setChecked(true);
}

void uncheckAll(QButtonGroup *group)
{
    const bool exclusive = group->exclusive();
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
    // the loop and the former setting put back.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(exclusive);
}

QMenuX *createWidgetMenu(QWidget *widget, QWidget *parent)
{
    auto *menu = new QMenuX(parent);
    auto *action = new QWidgetAction(menu);
    // The action takes ownership of the widget and the menu owns the action, so the panel is
    // deleted with the menu.
    action->setDefaultWidget(widget);
    menu->addAction(action);
    return menu;
}

void showActionMenu(QAction *action)
{
    for (QWidget *w : action->associatedWidgets()) {
        // An action may also sit in menus or other widgets, which are skipped here.
        auto *bar = qobject_cast<QToolBar *>(w);
        if (!bar)
            continue;
        bringToFrontInTabs(bar);
        // The cast fails when the bar shows the action as some other widget; then no menu opens,
        // and later bars are not tried.
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            button->showMenu();
        return;
    }
}

void drawLine(QPainter *painter, qreal x1, qreal y1, qreal x2, qreal y2)
{
    const QLineF line(x1, y1, x2, y2);
    painter->drawLines(&line, 1);
}

QColor mixColor(double t, const QColor &a, const QColor &b, int alpha)
{
    t = std::clamp(t, 0.0, 1.0);
    QColor mixed;
    // The alpha of a and b plays no part. Black and white at t = 0.25 give 0.25 in each channel.
    mixed.setRgbF(a.redF() * (1.0 - t) + b.redF() * t, a.greenF() * (1.0 - t) + b.greenF() * t,
                  a.blueF() * (1.0 - t) + b.blueF() * t);
    mixed.setAlpha(alpha);
    return mixed;
}

bool fitFontPixelSize(QFont &font, const QString &text, int maxWidth, int startSize, int minSize)
{
    // A pixel size must be above 0, and at least one size has to be tried: startSize 8 with
    // minSize 10 tries just 10.
    minSize = std::max(minSize, 1);
    startSize = std::max(startSize, minSize);
    for (int size = startSize; size >= minSize; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= maxWidth)
            return true;
    }
    return false;
}

} // namespace VltHelper
