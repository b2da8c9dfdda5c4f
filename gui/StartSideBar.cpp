#include "gui/StartSideBar.h"

StartSideBar::StartSideBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartSideBar"));
}
