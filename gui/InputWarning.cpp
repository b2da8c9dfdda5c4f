/*
 * Shows the reason for a bad entry as a widget's tool tip and takes the red mark from whether that
 * text is empty.
 */
#include "gui/InputWarning.h"

#include "ToolsGui.h"

#include <QColor>
#include <QWidget>

void setInputWarning(QWidget *widget, const QString &text)
{
    widget->setToolTip(text);
    markInputWarning(widget, !text.isEmpty());
}

void markInputWarning(QWidget *widget, bool marked)
{
    if (marked)
        setStyleSheetBackground(widget, QColor(0xff, 0xc8, 0xc8));
    else
        widget->setStyleSheet(QString());
}
