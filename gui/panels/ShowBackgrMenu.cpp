/*
 * Counts the refreshes that come with a view; a null view leaves the count unchanged.
 */
#include "ShowBackgrMenu.h"

ShowBackgrMenu::ShowBackgrMenu(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("ShowBackgrMenu")); }

void ShowBackgrMenu::updateFromView(RecogView *view)
{
    if (view)
        ++m_updateCount;
}
