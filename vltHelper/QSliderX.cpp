#include "QSliderX.h"

#include "QSliderXStyle.h"
#include "Rounding.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace VltHelper {

QSliderX::QSliderX(QWidget *parent) : QSlider(parent)
{
    auto *sliderStyle = new QSliderXStyle(this);
    // setStyle does not take ownership, so the slider is made the parent that deletes the style.
    sliderStyle->setParent(this);
    setStyle(sliderStyle);
    connect(this, &QSlider::valueChanged, this, &QSliderX::on_valueChanged);
}

void QSliderX::setScaleMarks(const QVector<ScaleMark> &marks)
{
    m_scaleMarks = marks;
    update();
}

void QSliderX::setClickMode(int mode)
{
    m_clickMode = mode;
}

void QSliderX::setLogRange(double lo, double hi)
{
    m_logMin = lo;
    m_logMax = hi;
}

namespace {

bool usableLogRange(double lo, double hi)
{
    return lo > 0.0 && hi > 0.0 && lo != hi && std::isfinite(lo) && std::isfinite(hi);
}

} // namespace

// Equal slider steps multiply the result by equal factors. With positions 0 to 100 and a log range
// of 0.1 to 10, position 50 gives 0.1 * 100^0.5 = 1.
double QSliderX::realFromValue(int v) const
{
    if (minimum() >= maximum())
        return 0.0;
    if (!usableLogRange(m_logMin, m_logMax))
        return m_logMin;
    // The differences are taken in double because maximum() - minimum() can overflow int.
    const double t = (double(v) - minimum()) / (double(maximum()) - minimum());
    double r = m_logMin * std::pow(m_logMax / m_logMin, t);
    r = std::min(r, m_logMax);
    return std::max(r, m_logMin);
}

// Inverse of realFromValue: in the same example 1 gives log(10) / log(100) = 0.5, so position 50.
int QSliderX::valueFromReal(double x) const
{
    if (minimum() >= maximum())
        return 0;
    // Written as !(x > 0.0) so that NaN is caught too.
    if (!(x > 0.0) || !std::isfinite(x) || !usableLogRange(m_logMin, m_logMax))
        return minimum();
    const double t = std::log(x / m_logMin) / std::log(m_logMax / m_logMin);
    const double v = minimum() + (double(maximum()) - minimum()) * t;
    // Clamped before the conversion, so no value outside int is ever converted.
    return roundHalfAway(std::clamp(v, double(minimum()), double(maximum())));
}

int QSliderX::value3() const
{
    return m_mixed ? m_mixedValue : value();
}

// Position and flag change together under blocked signals; otherwise on_valueChanged would run
// between the two steps. The signal is then sent by hand, because leaving the mixed state for the
// number where the handle already stands changes no position and setValue would stay silent. The
// plain case emits valueChanged, which reaches si_value3Changed through on_valueChanged.
void QSliderX::setValue3(int a)
{
    if (a == value3())
        return;
    const bool wasBlocked = blockSignals(true);
    if (a == m_mixedValue) {
        setValue(m_mixedPosition);
        m_mixed = true;
    } else {
        setValue(a);
        m_mixed = false;
    }
    blockSignals(wasBlocked);
    update();
    if (m_mixed)
        emit si_value3Changed(m_mixedValue);
    else
        emit valueChanged(value());
}

void QSliderX::on_valueChanged(int)
{
    if (m_mixed) {
        m_mixed = false;
        update();
    }
    if (!m_pressing)
        emit si_value3Changed(value());
}

// A press that does not move the value leaves a mixed slider mixed and reports nothing.
void QSliderX::mousePressEvent(QMouseEvent *event)
{
    const int before = value3();
    m_pressing = true;
    QSlider::mousePressEvent(event);
    m_pressing = false;
    if (value3() != before)
        emit si_value3Changed(value3());
}

bool QSliderX::hasMarks() const
{
    return orientation() == Qt::Horizontal
        && (tickPosition() == QSlider::TicksAbove || tickPosition() == QSlider::TicksBelow)
        && !m_scaleMarks.isEmpty();
}

void QSliderX::paintEvent(QPaintEvent *event)
{
    if (!hasMarks()) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect area = rect();
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    // The handle's centre travels between these two points, so marks placed on this span line up
    // with it.
    const int x0 = groove.left() + handle.width() / 2;
    const int x1 = groove.right() - handle.width() / 2;
    const bool above = tickPosition() == QSlider::TicksAbove;
    const int bandTop = above ? area.top() : handle.bottom() + 1;
    // bandBottom lies one pixel past the band, which makes bottom - top the height.
    const int bandBottom = above ? handle.top() : area.bottom() + 1;

    // The marks stand in for the style's tick marks.
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &painter, this);

    const int lo = minimum(), hi = maximum();
    // An empty range would divide by zero below.
    if (lo == hi)
        return;
    for (const ScaleMark &mark : m_scaleMarks) {
        if (mark.value < lo || mark.value > hi)
            continue;
        // With range 0 to 100, x0 = 10 and x1 = 210, a mark at 25 of width 3 is centred on 60 and
        // starts at 59.
        const int left = roundHalfAway((double(mark.value) - lo) / (double(hi) - lo) * (x1 - x0) + x0) - mark.width / 2;
        int top = bandTop, bottom = bandBottom;
        if (!mark.fullHeight) {
            if (above)
                top = (bandTop + bandBottom) / 2;
            else
                bottom = (bandTop + bandBottom) / 2;
        }
        painter.fillRect(QRect(left, top, mark.width, bottom - top),
                         mark.colour.isValid() ? mark.colour : QColor(128, 128, 128));
    }
}

} // namespace VltHelper
