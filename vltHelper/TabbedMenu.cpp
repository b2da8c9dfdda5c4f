/*
 * A menu whose slot closes it on any application state but active, hidden included.
 */
#include "TabbedMenu.h"

namespace VltHelper {

TabbedMenu::TabbedMenu(QWidget *parent)
    : QMenu(parent)
{
}

void TabbedMenu::onApplicationStateChanged(Qt::ApplicationState st)
{
    if (st != Qt::ApplicationActive)
        close();
}

} // namespace VltHelper
