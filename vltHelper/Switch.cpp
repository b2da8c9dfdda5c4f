/*
 * Draws a check box as a sliding switch while m_checkbox is false, and leaves painting, sizing and
 * mouse input to QCheckBox while it is true. The track size is fixed once in init, and the knob
 * positions, the size hint and the painting derive from it. A new check state reaches the knob
 * through animateTo, called by a mouse release or, for changes from elsewhere, by the next paint.
 * The animation writes the offset property, whose setter asks for a repaint at each step.
 * m_shownState is the state being drawn and may lag behind checkState().
 */
#include "Switch.h"

#include "Rounding.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOption>

#include <algorithm>

namespace VltHelper {

namespace {

// The track is never taller than this, whatever the style's check box.
constexpr int maxTrackHeight = 24;
constexpr int animationMs = 120;

} // namespace

Switch::Switch(QWidget *parent)
    : QCheckBox(parent)
{
    init();
}

Switch::Switch(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    init();
}

void Switch::init()
{
    m_brush = QColor("#0058b0");
    m_knobBrush = QColor("white");
    m_brushOff = QColor("#f7f7f7");
    QStyleOptionButton option;
    option.initFrom(this);
    const int styleHeight = style()->sizeFromContents(QStyle::CT_CheckBox, &option, QSize(0, 0), this).height();
    // A style that reports no height gets an empty track, never a negative one.
    m_trackHeight = std::clamp(styleHeight, 0, maxTrackHeight);
    // A track 24 pixels high becomes 41 wide (40.8 rounded), which leaves the knob 17 pixels to
    // travel.
    m_trackWidth = roundHalfAway(m_trackHeight * 1.7);
    // The name must match the Q_PROPERTY through which the animation calls setOffset, or the knob
    // would not move. The switch is the parent and so owns the animation.
    m_animation = new QPropertyAnimation(this, "offset", this);
    m_animation->setDuration(animationMs);
}

void Switch::setCheckbox(bool checkbox)
{
    m_checkbox = checkbox;
    // The two modes give different size hints, so the layout has to ask again.
    updateGeometry();
    update();
}

void Switch::setShowingKnobInTristate(bool show)
{
    m_showingKnobInTristate = show;
    update();
}

void Switch::setOffset(int offset)
{
    m_offset = offset;
    update();
}

void Switch::setGap(int gap)
{
    m_gap = gap;
    updateGeometry();
    update();
}

void Switch::setBrush(const QBrush &brush)
{
    m_brush = brush;
    update();
}

void Switch::setKnobBrush(const QBrush &brush)
{
    m_knobBrush = brush;
    update();
}

void Switch::setBrushOff(const QBrush &brush)
{
    m_brushOff = brush;
    update();
}

// For a track of 41 by 24 the results are 0, 8 (17 / 2 rounded down) and 17.
int Switch::knobTarget(int state) const
{
    switch (state) {
    case Qt::PartiallyChecked:
        return (m_trackWidth - m_trackHeight) / 2;
    case Qt::Checked:
        return m_trackWidth - m_trackHeight;
    default:
        return 0;
    }
}

void Switch::animateTo(int state)
{
    if (state == m_shownState)
        return;
    // Stopping and then starting from the present offset lets a change in mid-slide turn the knob
    // round where it is, without a jump.
    m_animation->stop();
    m_animation->setStartValue(m_offset);
    // Set as the slide starts, so the colours change at once and the next paint does not start the
    // same slide again.
    m_shownState = state;
    m_animation->setEndValue(knobTarget(state));
    m_animation->start();
}

QSize Switch::sizeHint() const
{
    if (m_checkbox)
        return QCheckBox::sizeHint();
    QSize size = style()->itemTextRect(fontMetrics(), QRect(), Qt::TextShowMnemonic, false, text()).size();
    const bool hasIcon = !icon().isNull();
    const int spacing = (hasIcon || !text().isEmpty()) ? m_gap : 0;
    if (hasIcon) {
        const QSize icon = iconSize();
        size = QSize(size.width() + icon.width() + 4, std::max(size.height(), icon.height() + 2));
    }
    size.setHeight(std::max(size.height(), m_trackHeight + 2 * m_margin));
    size.setWidth(m_trackWidth + spacing + size.width());
    return size;
}

void Switch::mousePressEvent(QMouseEvent *event)
{
    // In switch mode the press does nothing and the button never goes down; the release makes the
    // whole click.
    if (m_checkbox)
        QCheckBox::mousePressEvent(event);
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_checkbox) {
        QCheckBox::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // QCheckBox's own release handling is bypassed here, so the state step and the clicked signal
    // are made by hand.
    nextCheckState();
    animateTo(checkState());
    emit clicked(checkState() == Qt::Checked);
}

void Switch::enterEvent(QEvent *event)
{
    if (!m_checkbox)
        setCursor(Qt::PointingHandCursor);
    QCheckBox::enterEvent(event);
}

void Switch::paintEvent(QPaintEvent *event)
{
    if (m_checkbox)
        QCheckBox::paintEvent(event);
    else
        paintSwitch();
}

QRect Switch::labelRect() const
{
    const int left = m_gap + m_trackWidth;
    return QRect(left, 0, std::max(0, width() - left), height());
}

void Switch::paintSwitch()
{
    QPainter p(this);
    QStyleOption background;
    background.initFrom(this);
    // A widget with its own paintEvent must draw this primitive itself for a style sheet
    // background to appear.
    style()->drawPrimitive(QStyle::PE_Widget, &background, &p, this);

    // Picks up state changes that did not come from a mouse release, such as setChecked(). A
    // running slide is left to finish first.
    if (m_animation->state() != QAbstractAnimation::Running && checkState() != m_shownState)
        animateTo(checkState());

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    m_trackTop = (height() - m_trackHeight) / 2;
    const qreal radius = m_trackHeight / 2;
    const QRect track(0, m_trackTop, m_trackWidth, m_trackHeight);
    const bool knobShown = !(m_shownState == Qt::PartiallyChecked && !m_showingKnobInTristate);
    if (isEnabled()) {
        p.setBrush(m_shownState == Qt::Checked ? m_brush : m_brushOff);
        p.drawRoundedRect(track, radius, radius);
        // The circle is 2 pixels smaller than the track height, so a track of 2 or less has no
        // room for it. At 24 it is 22 wide, and its 2 pixel outline reaches just to the track's
        // edge.
        if (knobShown && m_trackHeight > 2) {
            p.setBrush(m_shownState == Qt::Checked ? m_knobBrush : QBrush(Qt::white));
            p.setPen(QPen(m_brush, 2));
            p.drawEllipse(QRect(m_offset + 1, m_trackTop + 1, m_trackHeight - 2, m_trackHeight - 2));
        }
    } else {
        p.setOpacity(0.12);
        p.setBrush(Qt::black);
        p.drawRoundedRect(track, radius, radius);
        p.setOpacity(1.0);
        if (knobShown) {
            p.setBrush(QColor("#BDBDBD"));
            p.drawEllipse(QRect(m_offset, m_trackTop, m_trackHeight, m_trackHeight));
        }
    }
    p.restore();

    QStyleOptionButton label;
    initStyleOption(&label);
    label.rect = labelRect();
    style()->drawControl(QStyle::CE_CheckBoxLabel, &label, &p, this);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Without text or icon there is no label to frame, so the focus shows around the track.
        focus.rect = (!icon().isNull() || !text().isEmpty()) ? label.rect : track;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

} // namespace VltHelper
