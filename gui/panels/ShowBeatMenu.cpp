/*
 * Keeps a count of updates that had a view; a call with null does not count.
 */
#include "ShowBeatMenu.h"

ShowBeatMenu::ShowBeatMenu(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("ShowBeatMenu")); }

void ShowBeatMenu::updateFromView(RecogView *view)
{
    if (view)
        ++m_updateCount;
}
