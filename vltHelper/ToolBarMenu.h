#pragma once
// Builds a drop-down panel of button rows for a button: a TabbedMenu child of the
// owner widget with one myWidgetAction entry whose myActPanel holds the rows, each
// a QToolBar. Give the menu to the button with QToolButton::setMenu. A click on a
// row's button closes the menu and leaves that button as the action's data.
// The Qt objects live with their parents; this object only keeps pointers.
#include <QList>
#include <QPointer>
#include <QSize>

class QToolBar;
class QVBoxLayout;
class QWidget;

namespace VltHelper {

class TabbedMenu;
class myActPanel;
class myWidgetAction;

class ToolBarMenu
{
public:
    ToolBarMenu(QWidget *owner, int rowCount);

    // Puts the widget at the end of the row; a row that does not exist takes
    // nothing. The first button added gives every row its icon size unless
    // setIconSize came first.
    void addButton(QWidget *widget, int row);
    // The widget the row hands its focus to (for example its checked button).
    void setRowFocusProxy(QWidget *widget, int row);
    // Every row takes the icon size, also over a later first button's.
    void setIconSize(const QSize &size);

    TabbedMenu *menu() const { return m_menu; }
    myWidgetAction *action() const { return m_action; }
    myActPanel *panel() const;
    QToolBar *row(int index) const;
    int rowCount() const { return m_rows.size(); }

private:
    QPointer<TabbedMenu> m_menu;
    QPointer<myWidgetAction> m_action;
    QVBoxLayout *m_layout = nullptr;
    bool m_iconSizeSet = false;
    bool m_hasButton = false;
    QList<QPointer<QToolBar>> m_rows;
};

} // namespace VltHelper
