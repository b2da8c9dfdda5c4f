/*
 * Sends the help text to TipLabelX from two triggers, the tool-tip event and a mouse release, with
 * the field itself as the tip's widget.
 */
#include "TipHelpField.h"

#include "TipLabelX.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>

namespace VltHelper {

TipHelpField::TipHelpField(QWidget *parent, bool visible) : IconLabel(parent)
{
    setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    setHoverColor(QColor(0, 0, 0, 30));
    setRoundHover(true);
    // Only the starting state: the next setHelpText shows or hides the field by its text.
    if (!visible)
        hide();
}

void TipHelpField::setTipIcon(const QIcon &icon)
{
    setIcon(icon);
}

void TipHelpField::setHelpText(const QString &sText)
{
    m_helpText = sText;
    setVisible(!m_helpText.isEmpty());
}

// A missing property gives an empty string too, which hides the field just as a null object does.
void TipHelpField::setHelpText(QObject *p_qObj)
{
    setHelpText(p_qObj ? p_qObj->property("helpText").toString() : QString());
}

bool TipHelpField::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        TipLabelX::showTip(static_cast<QHelpEvent *>(event)->globalPos(), m_helpText, this);
    return IconLabel::event(event);
}

void TipHelpField::mousePressEvent(QMouseEvent *)
{
    // Taken here; the release shows the tip.
}

void TipHelpField::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_helpText.isEmpty())
        TipLabelX::showTip(event->globalPos(), m_helpText, this);
}

} // namespace VltHelper
