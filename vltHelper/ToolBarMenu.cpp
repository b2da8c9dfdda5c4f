/*
 * Builds a drop-down menu out of stacked toolbars: the constructor makes the menu, its one action,
 * the panel and the rows, and later calls put widgets into a row by its index. A click on an added
 * button goes to the menu's action. Menu, action and rows are held by guarded pointers because
 * their Qt parents may delete them first, so the accessors can return null. When the menu opens or
 * closes, the hover state of the owner's tool buttons is matched to the pointer again.
 */
#include "ToolBarMenu.h"

#include "TabbedMenu.h"
#include "myActPanel.h"
#include "myWidgetAction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace VltHelper {

namespace {

// The pointer does not move while a menu opens or closes, so the buttons below
// it would keep the hover state they had: tell each one where the pointer is now.
void refreshHover(QWidget *owner)
{
    if (!owner)
        return;
    QList<QToolButton *> buttons = owner->findChildren<QToolButton *>();
    // findChildren returns descendants only, so an owner that is itself a tool button has to be
    // added.
    if (auto *ownButton = qobject_cast<QToolButton *>(owner))
        buttons.prepend(ownButton);
    const QPoint cursor = QCursor::pos();
    for (QToolButton *button : buttons) {
        const QPoint local = button->mapFromGlobal(cursor);
        const bool inside = button->rect().contains(local);
        if (inside == button->underMouse())
            continue;
        // underMouse() reads this attribute; setting it here keeps the comparison above right at
        // the next refresh.
        button->setAttribute(Qt::WA_UnderMouse, inside);
        if (inside) {
            QEnterEvent enter(local, local, cursor);
            QCoreApplication::sendEvent(button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
        }
        button->update();
    }
}

} // namespace

ToolBarMenu::ToolBarMenu(QWidget *owner, int rowCount)
    : m_menu(new TabbedMenu(owner))
    , m_action(new myWidgetAction(m_menu))
{
    myActPanel *panel = m_action->panel();
    m_menu->setFocusProxy(panel);
    m_layout = new QVBoxLayout(panel);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    panel->setFocusPolicy(Qt::StrongFocus);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_menu->addAction(m_action);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, m_menu.data(),
                     &TabbedMenu::onApplicationStateChanged);
    for (int i = 0; i < rowCount; ++i) {
        auto *row = new QToolBar(panel);
        row->setFloatable(false);
        row->setFocusPolicy(Qt::StrongFocus);
        m_layout->addWidget(row);
        m_rows << row;
    }
    // With a rowCount of 0 the list is empty, and first() must not be called on it.
    if (!m_rows.isEmpty())
        panel->setPanelFocusWidget(m_rows.first());
    // The guarded pointer turns null when the owner is destroyed, and refreshHover then returns at
    // once.
    QPointer<QWidget> hoverOwner = owner;
    auto refresh = [hoverOwner] { refreshHover(hoverOwner); };
    QObject::connect(m_menu.data(), &QMenu::aboutToShow, m_menu.data(), refresh);
    QObject::connect(m_menu.data(), &QMenu::aboutToHide, m_menu.data(), refresh);
}

myActPanel *ToolBarMenu::panel() const
{
    return m_action ? m_action->panel() : nullptr;
}

QToolBar *ToolBarMenu::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index].data() : nullptr;
}

void ToolBarMenu::addButton(QWidget *widget, int rowIndex)
{
    QToolBar *bar = row(rowIndex);
    if (!widget || !bar || !m_action)
        return;
    auto *button = qobject_cast<QAbstractButton *>(widget);
    // Only the first QAbstractButton counts; a plain widget added before it does not use up this
    // chance to set the icon size.
    if (button && !m_hasButton) {
        m_hasButton = true;
        if (!m_iconSizeSet) {
            for (QToolBar *r : qAsConst(m_rows)) {
                if (r)
                    r->setIconSize(button->iconSize());
            }
        }
    }
    // Has to be asked before addWidget, which itself adds an action to the bar.
    const bool firstOfRow = bar->actions().isEmpty();
    bar->addWidget(widget);
    widget->setMinimumSize(widget->sizeHint());
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, m_action.data(), &myWidgetAction::onButtonClicked);
    // This replaces a proxy set while the row was still empty, so setRowFocusProxy belongs after
    // the row's first addButton.
    if (firstOfRow)
        bar->setFocusProxy(widget);
}

void ToolBarMenu::setRowFocusProxy(QWidget *widget, int rowIndex)
{
    if (QToolBar *bar = row(rowIndex))
        bar->setFocusProxy(widget);
}

void ToolBarMenu::setIconSize(const QSize &size)
{
    for (QToolBar *r : qAsConst(m_rows)) {
        if (r)
            r->setIconSize(size);
    }
    m_iconSizeSet = true;
}

} // namespace VltHelper
