/*
 * Lays a text label and an icon label side by side and handles the mouse for both in the frame
 * around them. A tool-tip event or a mouse release passes the tip text to TipLabelX with this
 * field as the widget. Entering and leaving set m_hovered, which paintEvent reads to fill the
 * background.
 */
#include "TipTextIconField.h"

#include "IconLabel.h"
#include "TipLabelX.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace VltHelper {

TipTextIconField::TipTextIconField(QWidget *parent)
    : QFrame(parent), m_textLabel(new QLabel(this)), m_iconLabel(new IconLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_iconLabel);
    // The field itself takes every mouse event, so hover and click cover the children.
    m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Both start hidden, because a child not hidden explicitly would appear along with the field;
    // setText and setIcon show them once they have content.
    m_textLabel->hide();
    m_iconLabel->hide();
    // With a fixed policy the layout around it keeps the field at its size hint, so the hover area
    // is no larger than the content.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TipTextIconField::setText(const QString &text)
{
    m_textLabel->setText(text);
    m_textLabel->setVisible(!text.isEmpty());
}

QString TipTextIconField::text() const
{
    return m_textLabel->text();
}

void TipTextIconField::setIcon(const QIcon &icon)
{
    m_iconLabel->setIcon(icon);
    m_iconLabel->setVisible(!icon.isNull());
}

void TipTextIconField::setTipText(const QString &text)
{
    m_tipText = text;
}

bool TipTextIconField::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !m_tipText.isEmpty()) {
        TipLabelX::showTip(static_cast<QHelpEvent *>(event)->globalPos(), m_tipText, this);
        // Ends the handling here, so QWidget does not also show its ordinary tool tip. With an
        // empty tip text the event takes that ordinary way.
        return true;
    }
    return QFrame::event(event);
}

void TipTextIconField::mousePressEvent(QMouseEvent *)
{
    // Taken here; the release shows the tip.
}

void TipTextIconField::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tipText.isEmpty())
        TipLabelX::showTip(event->globalPos(), m_tipText, this);
}

void TipTextIconField::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void TipTextIconField::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void TipTextIconField::paintEvent(QPaintEvent *event)
{
    // An invalid colour means no hover fill. The painter ends with this block, before the frame is
    // painted.
    if (m_hoverColor.isValid() && m_hovered) {
        QPainter painter(this);
        painter.fillRect(rect(), m_hoverColor);
    }
    // The frame (a style sheet's border) over the hover fill.
    QFrame::paintEvent(event);
}

} // namespace VltHelper
