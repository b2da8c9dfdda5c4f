#include "PopupWidget.h"

namespace VltHelper {

PopupWidget::PopupWidget(QWidget *parent) : QWidget(parent) {}

void PopupWidget::mousePressEvent(QMouseEvent *)
{
    // Accepted and not passed on: an enclosing menu would close on it.
}

} // namespace VltHelper
