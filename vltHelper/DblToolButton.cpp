#include "DblToolButton.h"

namespace VltHelper {

DblToolButton::DblToolButton(QWidget *parent)
    : QToolButton(parent)
{
}

// Leaves out the base handler, which would press the button again.
void DblToolButton::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

} // namespace VltHelper
