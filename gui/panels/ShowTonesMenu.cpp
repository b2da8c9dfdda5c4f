/*
 * Registers an update only when a view is given, so null calls leave no trace in the count.
 */
#include "ShowTonesMenu.h"

ShowTonesMenu::ShowTonesMenu(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("ShowTonesMenu")); }

void ShowTonesMenu::updateFromView(RecogView *view)
{
    if (view)
        ++m_updateCount;
}
