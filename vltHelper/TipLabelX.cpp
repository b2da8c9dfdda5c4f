/*
 * Runs a single popup tip, held in s_instance from its constructor to its destructor. showTip
 * reuses the visible tip or makes a new one; either way reuseTip sets text, size and expiry before
 * placeTip positions the window, since the placing needs the final size. Timers, a wheel turn and
 * a press outside all end in closeAndDelete, which leaves the deletion to the event loop because
 * it runs inside the tip's own event handlers.
 */
#include "TipLabelX.h"

#include <QApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <climits>

namespace VltHelper {

namespace {

TipLabelX *s_instance = nullptr;

const int kHideDelayMs = 300;
const int kLeaveCheckMs = 1000;
const int kBaseExpiryMs = 10000;
const int kExpiryFreeChars = 100;
const int kExpiryMsPerChar = 40;

// Prefers the screen under the position, then the widget's, then the primary one; screenAt gives
// null for a point outside every screen.
QScreen *tipScreen(const QPoint &pos, QWidget *widget)
{
    if (QScreen *s = QGuiApplication::screenAt(pos))
        return s;
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

TipLabelX *TipLabelX::instance()
{
    return s_instance;
}

// A length of 350 gives 10000 + 40 * 250 = 20000 ms. The sum is made in 64 bits and capped, so a
// huge text cannot overflow the int.
int TipLabelX::expiryMsForLength(int length)
{
    const qint64 ms = kBaseExpiryMs + qint64(kExpiryMsPerChar) * std::max(0, length - kExpiryFreeChars);
    return int(std::min<qint64>(ms, INT_MAX));
}

void TipLabelX::showTip(const QPoint &pos, const QString &text, QWidget *widget)
{
    // A tip already closed but still waiting for its deletion is not visible, so it is not reused;
    // the constructor of the new tip deletes it.
    if (s_instance && s_instance->isVisible()) {
        if (text.isEmpty()) {
            // A wait already running is not restarted, so repeated empty calls cannot put off the
            // closing.
            if (!s_instance->m_hideTimer.isActive())
                s_instance->m_hideTimer.start(kHideDelayMs, s_instance);
            return;
        }
        if (s_instance->text() != text || s_instance->m_widget != widget) {
            s_instance->reuseTip(text);
            s_instance->m_widget = widget;
            s_instance->placeTip(pos, widget);
        }
        return;
    }
    if (text.isEmpty())
        return;
    auto *tip = new TipLabelX(text, widget);
    tip->m_widget = widget;
    tip->placeTip(pos, widget);
    tip->setObjectName(QStringLiteral("qtooltip_label"));
    tip->show();
}

TipLabelX::TipLabelX(const QString &text, QWidget *widget)
    : QLabel(widget, Qt::Popup | Qt::BypassGraphicsProxyWidget)
{
    // Deleting first lets the old tip's destructor clear s_instance before the new pointer is
    // stored. The widget is the parent, so a tip also goes when its field is destroyed.
    delete s_instance;
    s_instance = this;
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft);
    setIndent(1);
    // Filtering on the application shows the tip wheel events meant for other widgets as well.
    qApp->installEventFilter(this);
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
    setMouseTracking(true);
    reuseTip(text);
    setOpenExternalLinks(true);
    // This timer repeats, so the mouse position is checked each second until the tip closes.
    m_leaveTimer.start(kLeaveCheckMs, this);
}

TipLabelX::~TipLabelX()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void TipLabelX::reuseTip(const QString &text)
{
    // Only rich text wraps; plain text keeps its own line breaks.
    setWordWrap(Qt::mightBeRichText(text));
    setText(text);
    const QFontMetrics fm(font());
    QSize extra(1, 0);
    // Some fonts' descent is cut at the bottom of a tip: one more pixel.
    if (fm.descent() == 2 && fm.ascent() >= 11)
        extra.rheight() += 1;
    resize(sizeHint() + extra);
    m_expiryMs = expiryMsForLength(text.length());
    m_expireTimer.start(m_expiryMs, this);
    // A new text cancels a closing that an empty text had begun.
    m_hideTimer.stop();
}

void TipLabelX::placeTip(const QPoint &pos, QWidget *widget)
{
    const QRect screen = tipScreen(pos, widget)->geometry();
    // Starts below and to the right of the position and flips to the other side where it would
    // overflow. On a screen 1920 wide, x 1900 and width 200 give 1902, which flips to 1698. The
    // checks after that push the tip back inside; one wider than the screen keeps its left edge
    // visible, as that check comes last.
    QPoint p = pos + QPoint(2, 16);
    if (p.x() + width() > screen.x() + screen.width())
        p.rx() -= 4 + width();
    if (p.y() + height() > screen.y() + screen.height())
        p.ry() -= 24 + height();
    if (p.y() < screen.y())
        p.setY(screen.y());
    if (p.x() + width() > screen.x() + screen.width())
        p.setX(screen.x() + screen.width() - width());
    if (p.x() < screen.x())
        p.setX(screen.x());
    if (p.y() + height() > screen.y() + screen.height())
        p.setY(screen.y() + screen.height() - height());
    move(p);
}

void TipLabelX::closeAndDelete()
{
    m_hideTimer.stop();
    m_expireTimer.stop();
    m_leaveTimer.stop();
    close();
    deleteLater();
}

bool TipLabelX::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // A popup also receives mouse events from outside its area, with positions beyond its
        // rect; only a press there closes it.
        if (watched == this && !rect().contains(static_cast<QMouseEvent *>(event)->pos())) {
            event->ignore();
            if (event->type() == QEvent::MouseButtonPress)
                closeAndDelete();
        }
        break;
    case QEvent::Wheel:
        closeAndDelete();
        break;
    default:
        break;
    }
    return false;
}

void TipLabelX::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    // A stopped QBasicTimer has id 0, which no running timer uses, so it cannot match here.
    if (id == m_hideTimer.timerId() || id == m_expireTimer.timerId()) {
        closeAndDelete();
        return;
    }
    if (id == m_leaveTimer.timerId()) {
        const QPoint cursor = QCursor::pos();
        // Once the widget is gone, only the tip's own frame keeps it open.
        const bool overWidget = m_widget && m_widget->rect().contains(m_widget->mapFromGlobal(cursor));
        if (overWidget || frameGeometry().contains(cursor))
            return;
        closeAndDelete();
        // The field would otherwise keep its hover look: the popup took the mouse.
        if (m_widget && m_widget->testAttribute(Qt::WA_Hover)) {
            const QPoint local = m_widget->mapFromGlobal(cursor);
            QHoverEvent leave(QEvent::HoverLeave, local, local);
            QCoreApplication::sendEvent(m_widget, &leave);
        }
        return;
    }
    QLabel::timerEvent(event);
}

void TipLabelX::paintEvent(QPaintEvent *event)
{
    {
        // The block ends this painter before QLabel::paintEvent opens its own on the same widget.
        QStylePainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    }
    QLabel::paintEvent(event);
}

void TipLabelX::resizeEvent(QResizeEvent *event)
{
    QStyleHintReturnMask mask;
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_ToolTip_Mask, &option, this, &mask))
        setMask(mask.region);
    QLabel::resizeEvent(event);
}

} // namespace VltHelper
