/*
 * Shows a window, from m_x1 to m_x2, over a total range and lets the user move and stretch it. A
 * change of window, range or view length goes through normalizeWindow, which orders the ends,
 * limits the length and settles the place, then through recalcBar, which derives the pixels to
 * draw and hit, and ends in si_update, on which clients read the geometry again. Comparisons are
 * multiplied by dir(), so that a descending range works like an ascending one. Mouse handling
 * relies on the part that updateHover found last, and paging animates the property x1.
 */
#include "ScrollZoomWidget.h"

#include "ProgramClock.h"
#include "Rounding.h"
#include "ToolsErr.h"
#include "ToolsGui.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double HOVER_DIST = 2.5;
constexpr double NOTCH = 120.0;
constexpr int ARROW_HALF_BASE = 5;
constexpr int ARROW_LEN = 5;
constexpr int ARROWS_MIN_BAR = 40;

int sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// Qt's rounding for the content geometry, kept inside a range where an int
// cannot overflow however far a broken window reaches.
int qRoundGeom(double v)
{
    if (std::isnan(v))
        return 0;
    return qRound(std::max(-1.0e9, std::min(v, 1.0e9)));
}

// The notches of a wheel event: the larger component by magnitude, x on a tie.
// A high-resolution wheel reports parts of a notch, which scroll a part step.
double wheelNotches(const QPoint &angleDelta)
{
    const double x = angleDelta.x();
    const double y = angleDelta.y();
    return (std::abs(x) >= std::abs(y) ? x : y) / NOTCH;
}

} // namespace

ScrollZoomWidget::ScrollZoomWidget(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A press acts on the part found by the last move, so moves must arrive without a button held
    // too.
    setMouseTracking(true);
    recalcBar();
    setStatusTip(tr("Scrollen: Balken ziehen.  Zoom: Ränder des Balkens ziehen (auch mit %1).")
                     .arg(modifierKeyText(Qt::ControlModifier)));
}

ScrollZoomWidget::~ScrollZoomWidget()
{
    delete m_backgrPixmap;
}

void ScrollZoomWidget::setOrientation(int orientation)
{
    m_orientation = orientation == Qt::Vertical ? Qt::Vertical : Qt::Horizontal;
    if (m_orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    recalcBar();
    forceNewBackground();
    updateGeometry();
    update();
}

void ScrollZoomWidget::setTotalX(double x0, double x1, int mode)
{
    if (x0 == x1)
        ERR(QStringLiteral("ScrollZoomWidget::setTotalX - Invalid range"));
    if (!std::isfinite(x0) || !std::isfinite(x1))
        return;
    if (x0 == m_totalStart && x1 == m_totalEnd)
        return;
    m_totalStart = x0;
    m_totalEnd = x1;
    // The window may keep its values while the range around it changes, so the signal goes out in
    // any case; applyWindow would stay silent.
    normalizeWindow(m_x1, m_x2, mode);
    recalcBar();
    update();
    emit si_update();
}

void ScrollZoomWidget::setUnderZoom(int mode)
{
    if (mode == m_underZoom)
        return;
    m_underZoom = mode;
    normalizeWindow(m_x1, m_x2, KeepCentre);
    recalcBar();
    update();
    emit si_update();
}

void ScrollZoomWidget::setMaxZoomF(double value, int mode)
{
    if (!(value > 0.0))
        ERR(QStringLiteral("ScrollZoomWidget::setMaxZoomF - Invalid value"));
    if (value == m_maxZoomF)
        return;
    m_maxZoomF = value;
    applyWindow(m_x1, m_x2, mode);
}

void ScrollZoomWidget::setWheelScrollStep(double step)
{
    m_wheelScrollStep = step > 0.0 ? step : 0.0;
}

void ScrollZoomWidget::setWheelZoomBase(double base)
{
    m_wheelZoomBase = base > 1.0 ? base : 1.0;
}

void ScrollZoomWidget::setViewPixLen(int len, int mode)
{
    len = std::max(len, 1);
    if (len == m_viewPixLen)
        return;
    const double old = m_viewPixLen;
    // Set before the normalisation, whose length limits are counted from it.
    m_viewPixLen = len;
    double nx1 = m_x1;
    double nx2 = m_x2;
    // The zoom holds and the window grows with the view. From 200 to 400 pixels, a window of 0 to
    // 100 becomes 0 to 200, or -50 to 150 around its centre, which normalizeWindow then moves if
    // it passes the range.
    if (mode == KeepCentre) {
        const double half = len / 2.0 * (m_x2 - m_x1) / old;
        const double c = (m_x1 + m_x2) / 2.0;
        nx1 = c - half;
        nx2 = c + half;
    } else {
        nx2 = m_x1 + len * (m_x2 - m_x1) / old;
    }
    normalizeWindow(nx1, nx2, mode);
    m_x1 = nx1;
    m_x2 = nx2;
    recalcBar();
    update();
    emit si_update();
}

void ScrollZoomWidget::setX1(double x1)
{
    if (!std::isfinite(x1))
        return;
    // The length stays, and a start too far on is pulled back. In a range of 0 to 100, a window of
    // 20 units set to 95 lands at 80.
    applyWindow(x1, x1 + (m_x2 - m_x1), KeepStart);
}

void ScrollZoomWidget::setX1ZoomF(double x1, double zoomF)
{
    if (!std::isfinite(x1) || std::isnan(zoomF))
        return;
    // Zoom 0 stands for everything from x1 to the end of the range. An infinite zoom gives an
    // empty window, which normalizeWindow widens to the shortest permitted.
    const double x2 = zoomF == 0.0 ? m_totalEnd : x1 + dir() * m_viewPixLen / std::abs(zoomF);
    applyWindow(x1, x2, KeepStart);
}

void ScrollZoomWidget::setZoomF(double zoomF)
{
    if (std::isnan(zoomF))
        return;
    const double z = std::max(m_minZoomF, std::min(std::abs(zoomF), m_maxZoomF));
    const double c = (m_x1 + m_x2) / 2.0;
    const double half = dir() * m_viewPixLen / z / 2.0;
    applyWindow(c - half, c + half, KeepCentre);
}

double ScrollZoomWidget::zoomF() const
{
    return m_viewPixLen / std::abs(m_x2 - m_x1);
}

bool ScrollZoomWidget::reachesBeyondTotal() const
{
    const double s = dir();
    return s * m_x1 < s * m_totalStart || s * m_x2 > s * m_totalEnd;
}

// Brings a window into its permitted form in three steps: direction, length, place. The mode names
// the point that stays put when the length has to change; the place is settled afterwards and may
// move that point too.
void ScrollZoomWidget::normalizeWindow(double &x1, double &x2, int mode) const
{
    const double s = dir();
    // Ends may come in reverse, for example after the range has turned round. Equal ends pass and
    // get their length below.
    if (sign(x2 - x1) != int(s))
        std::swap(x1, x2);

    const double cur = std::abs(x2 - x1);
    const double total = std::abs(m_totalEnd - m_totalStart);
    // The highest zoom sets the shortest window, the lowest zoom the longest: 400 pixels at no
    // more than 8 pixels per unit show at least 50 units. Where limits conflict the later one
    // wins, last of all the total range when under-zoom is off.
    double len = std::max(cur, m_viewPixLen / m_maxZoomF);
    len = std::min(len, m_viewPixLen / m_minZoomF);
    if (m_underZoom == UnderZoomNone)
        len = std::min(len, total);

    if (len != cur) {
        switch (mode) {
        case KeepEnd:
            x1 = x2 - s * len;
            break;
        case KeepCentre: {
            const double c = (x1 + x2) / 2.0;
            x1 = c - s * len / 2.0;
            x2 = c + s * len / 2.0;
            break;
        }
        default:
            x2 = x1 + s * len;
            break;
        }
    }

    // A window that fits is shifted whole, so its length survives: 70 to 120 in a range of 0 to
    // 100 becomes 50 to 100.
    if (m_underZoom == UnderZoomNone || total > len) {
        if (s * x1 < s * m_totalStart) {
            const double shift = m_totalStart - x1;
            x1 += shift;
            x2 += shift;
        }
        if (s * x2 > s * m_totalEnd) {
            const double shift = m_totalEnd - x2;
            x1 += shift;
            x2 += shift;
        }
        // The shifts can miss the border by a rounding error. reachesBeyondTotal compares exactly
        // and would take the remainder for an overhang.
        if (s * x1 < s * m_totalStart)
            x1 = m_totalStart;
        if (s * x2 > s * m_totalEnd)
            x2 = m_totalEnd;
    } else {
        // The window is at least as long as the range and is placed around it. For 150 units over
        // 0 to 100 that is 0 to 150 aligned at the start, -50 to 100 at the end and -25 to 125
        // centred.
        switch (m_underZoom) {
        case UnderZoomAlignStart:
            x1 = m_totalStart;
            x2 = x1 + s * len;
            break;
        case UnderZoomAlignEnd:
            x2 = m_totalEnd;
            x1 = x2 - s * len;
            break;
        default: {
            const double c = (m_totalStart + m_totalEnd) / 2.0;
            x1 = c - s * len / 2.0;
            x2 = c + s * len / 2.0;
            break;
        }
        }
        if (s * x1 > s * m_totalStart)
            x1 = m_totalStart;
        if (s * x2 < s * m_totalEnd)
            x2 = m_totalEnd;
    }
}

bool ScrollZoomWidget::applyWindow(double x1, double x2, int mode)
{
    normalizeWindow(x1, x2, mode);
    // No signal without a change, which ends the loop when receivers of si_update set the window
    // in turn.
    if (x1 == m_x1 && x2 == m_x2)
        return false;
    m_x1 = x1;
    m_x2 = x2;
    recalcBar();
    update();
    emit si_update();
    return true;
}

void ScrollZoomWidget::animateX1(double target, double seconds, const QEasingCurve &curve)
{
    stopAnimation();
    // A window that overhangs the range has its place fixed by the under-zoom mode, so there is
    // nothing to scroll.
    if (reachesBeyondTotal() || std::isnan(target))
        return;
    const double s = dir();
    const double lo = m_totalStart;
    // The last start at which the window's end still meets the range's end. An infinite target is
    // brought to one of the two limits.
    const double hi = m_totalEnd - (m_x2 - m_x1);
    if (s * target < s * lo)
        target = lo;
    if (s * target > s * hi)
        target = hi;
    if (std::abs(target - m_x1) * zoomF() <= 1.0) {
        setX1(target);
        return;
    }
    m_animation = new QPropertyAnimation(this, "x1", this);
    m_animation->setStartValue(m_x1);
    m_animation->setEndValue(target);
    m_animation->setDuration(std::max(0, roundHalfAwaySat(seconds * 1000.0)));
    m_animation->setEasingCurve(curve);
    // The curve's last step may fall a rounding error short of the target; a
    // page that ends at the end of the range must end there exactly.
    connect(m_animation, &QAbstractAnimation::finished, this, [this, target] { setX1(target); });
    m_animation->start();
}

bool ScrollZoomWidget::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void ScrollZoomWidget::stopAnimation()
{
    if (!m_animation)
        return;
    // Later: this may run inside the animation's own update (a receiver of
    // si_update scrolling again).
    m_animation->stop();
    // Stopping short of the end emits no finished signal, so no jump to the old target follows.
    m_animation->deleteLater();
    m_animation = nullptr;
}

// The same limits in the same order as in normalizeWindow, seen as zoom instead of length, so a
// zoom cut here meets no further limit in setZoomF.
double ScrollZoomWidget::clampPpu(double zoomF) const
{
    double z = std::min(zoomF, m_maxZoomF);
    z = std::max(z, m_minZoomF);
    if (m_underZoom == UnderZoomNone)
        z = std::max(z, m_viewPixLen / std::abs(m_totalEnd - m_totalStart));
    return z;
}

double ScrollZoomWidget::clampZoomMul(double factor) const
{
    // At zoom 4 with a highest zoom of 6, a factor of 2 comes back as 1.5.
    const double z = zoomF();
    return clampPpu(z * factor) / z;
}

// Finds the smallest shift that brings the range from a to b into view, without moving the window.
// With fromGiven the search begins from a window placed at x1 instead of the current one. True
// means that x1 holds the new start; on false it holds the start the search began from, or its own
// value if that was not finite.
bool ScrollZoomWidget::calcX1ToShow(double a, double b, double &x1, bool fromGiven, int marginPix) const
{
    double w1 = m_x1;
    double w2 = m_x2;
    if (fromGiven) {
        if (!std::isfinite(x1))
            return false;
        w1 = x1;
        w2 = x1 + (m_x2 - m_x1);
        normalizeWindow(w1, w2, KeepStart);
    }
    x1 = w1;

    // In the direction of the total range, so that a descending axis works alike.
    const double s = dir();
    const double m = std::max(marginPix, 0) * std::abs(m_x2 - m_x1) / m_viewPixLen;
    const double d1 = s * w1;
    const double d2 = s * w2;
    const double r1 = std::max(std::min(s * a, s * b) - m, s * m_totalStart);
    const double r2 = std::min(std::max(s * a, s * b) + m, s * m_totalEnd);
    if (!(r1 <= r2))
        return false;
    double shift = 0.0;
    // The window moves only if both its ends lie on the same side of the wanted ones, and then by
    // the smaller difference. From 0 to 100, showing 120 to 130 needs 30; showing 120 to 300 needs
    // 120, since more would lose its start. A window inside the wanted range, or around it, stays.
    if (d1 < r1 && d2 < r2)
        shift = std::min(r1 - d1, r2 - d2);
    else if (d1 > r1 && d2 > r2)
        shift = -std::min(d1 - r1, d2 - r2);
    else
        return false;
    if (shift == 0.0)
        return false;
    x1 = w1 + s * shift;
    return true;
}

// Pixels counted from the start of the content. A 400-pixel view of 25 to 75 in a range of 0 to
// 100 has content 800 long, offset 200 and end 600. A view of -25 to 125 has content 267 long and
// offset -67, so the content begins 67 pixels inside.
void ScrollZoomWidget::getPixGeometry(int &offset, int &end, int &contentLen) const
{
    const bool inside = !reachesBeyondTotal();
    contentLen = qRoundGeom(m_viewPixLen / std::abs(m_x2 - m_x1) * std::abs(m_totalEnd - m_totalStart));
    if (inside)
        contentLen = std::max(contentLen, m_viewPixLen);
    else
        contentLen = std::max(1, std::min(contentLen, m_viewPixLen));
    offset = qRoundGeom(m_viewPixLen / (m_x2 - m_x1) * (m_x1 - m_totalStart));
    end = offset + m_viewPixLen;
    // Offset and length are rounded separately and can disagree by a pixel; the view's end is then
    // set to the content's end.
    if ((inside && end > contentLen) || (!inside && end < contentLen)) {
        offset = contentLen - m_viewPixLen;
        end = contentLen;
    }
}

void ScrollZoomWidget::getContentPix(int &from, int &to) const
{
    int offset = 0;
    int end = 0;
    int contentLen = 0;
    getPixGeometry(offset, end, contentLen);
    from = std::max(0, -offset);
    to = from + std::min(end - offset, contentLen);
}

double ScrollZoomWidget::getLastUserTime()
{
    // While a drag lasts the user counts as active now, even with the mouse at rest.
    if (m_dragging)
        m_lastUserTime = getTimeSec();
    return m_lastUserTime;
}

void ScrollZoomWidget::touchUserTime()
{
    m_lastUserTime = getTimeSec();
}

void ScrollZoomWidget::forceNewBackground()
{
    delete m_backgrPixmap;
    m_backgrPixmap = nullptr;
    // A receiver may put a pixmap for this length into the pointer. It then belongs to this
    // widget, which deletes it on the next call or in the destructor; left null, the default
    // thickness holds.
    emit si_getBackgrPixmap(m_barPixLen, m_backgrPixmap);
    const double s = dir();
    m_overhangStart = std::max(0.0, s * (m_totalStart - m_x1));
    m_overhangEnd = std::max(0.0, s * (m_x2 - m_totalEnd));
    int thickness = m_defaultThickness;
    if (m_backgrPixmap) {
        if (m_orientation == Qt::Horizontal) {
            if (m_backgrPixmap->width() != m_barPixLen)
                ERR(QStringLiteral("ScrollZoomWidget::forceNewBackground - Pixmap has invalid width"));
            thickness = m_backgrPixmap->height();
        } else {
            if (m_backgrPixmap->height() != m_barPixLen)
                ERR(QStringLiteral("ScrollZoomWidget::forceNewBackground - Pixmap has invalid height"));
            thickness = m_backgrPixmap->width();
        }
    }
    if (thickness != m_thickness) {
        m_thickness = thickness;
        updateGeometry();
    }
    update();
}

void ScrollZoomWidget::recalcBar()
{
    const int along = m_orientation == Qt::Horizontal ? width() : height();
    // The bar's pixels stand for the total range, or for the window when this overhangs it. At
    // least two pixels keep the scale from collapsing to a point.
    m_barPixLen = std::max(2, along);
    // A window of two equal ends cannot come out of the normalisation but for
    // values so large that a double cannot hold their difference.
    if (reachesBeyondTotal() && m_x1 != m_x2)
        m_pixScale.init(0, m_barPixLen - 1, m_x1, m_x2);
    else
        m_pixScale.init(0, m_barPixLen - 1, m_totalStart, m_totalEnd);

    m_barStartPix = roundHalfAwaySat(m_pixScale.xToPix(m_x1));
    m_barEndPix = roundHalfAwaySat(m_pixScale.xToPix(m_x2));
    if (m_barStartPix > m_barEndPix)
        std::swap(m_barStartPix, m_barEndPix);
    const int64_t drawn = int64_t(m_barEndPix) - m_barStartPix + 1;
    if (drawn < m_minBarLen) {
        // A short bar grows on both sides: with a minimum of 8, pixels 100 to 102 become 98 to
        // 105. At the border it is pushed inwards, 0 to 2 becoming 0 to 7.
        const int w = m_minBarLen - int(drawn);
        m_barStartPix -= w / 2;
        m_barEndPix += (w + 1) / 2;
        m_barStartPix = std::max(0, std::min(m_barStartPix, m_barPixLen - m_minBarLen));
        m_barEndPix = std::min(m_barPixLen - 1, std::max(m_barEndPix, m_minBarLen - 1));
    }
    // Negative for a descending range, which gives mouse travel the right sign in mouseMoveEvent.
    m_pixPerUnit = m_barPixLen / (m_totalEnd - m_totalStart);

    const double s = dir();
    const double overhangStart = std::max(0.0, s * (m_totalStart - m_x1));
    const double overhangEnd = std::max(0.0, s * (m_x2 - m_totalEnd));
    // A scroll within the range leaves the background as it is, because the scale still spans the
    // total range.
    if (overhangStart != m_overhangStart || overhangEnd != m_overhangEnd)
        forceNewBackground();
}

QSize ScrollZoomWidget::sizeHint() const
{
    const int cross = m_thickness + 2 * m_margin;
    return m_orientation == Qt::Horizontal ? QSize(0, cross) : QSize(cross, 0);
}

QSize ScrollZoomWidget::minimumSizeHint() const
{
    const int cross = m_thickness + 2 * m_margin;
    return m_orientation == Qt::Horizontal ? QSize(50, cross) : QSize(cross, 50);
}

int ScrollZoomWidget::posAlongAxis(const QPoint &p) const
{
    return m_orientation == Qt::Horizontal ? p.x() : p.y();
}

int ScrollZoomWidget::crossSize() const
{
    return m_orientation == Qt::Horizontal ? height() : width();
}

void ScrollZoomWidget::paintEvent(QPaintEvent *)
{
    const bool hor = m_orientation == Qt::Horizontal;
    // Along-axis a, across-axis c to widget coordinates.
    auto pt = [hor](double a, double c) { return hor ? QPointF(a, c) : QPointF(c, a); };
    auto rc = [hor](double a, double c, double alen, double clen) {
        return hor ? QRectF(a, c, alen, clen) : QRectF(c, a, clen, alen);
    };

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_backgrCol);

    const double along = hor ? width() : height();
    const double cross = crossSize();
    p.setPen(QPen(m_line0Col, 1));
    p.drawLine(pt(0, 0.5), pt(along, 0.5));
    p.setPen(QPen(m_line1Col, 1));
    p.drawLine(pt(0, cross - 0.5), pt(along, cross - 0.5));

    // The strip: inside the total range and beyond it.
    const int t0 = roundHalfAwaySat(m_pixScale.xToPix(m_totalStart));
    const int t1 = roundHalfAwaySat(m_pixScale.xToPix(m_totalEnd));
    const int lo = std::max(0, std::min(std::min(t0, t1), m_barPixLen));
    // One past the last pixel, so the three fills meet without gap or overlap. Without an overhang
    // the outer two are empty.
    const int hi = std::max(0, std::min(std::max(t0, t1) + 1, m_barPixLen));
    p.fillRect(rc(0, m_margin, lo, m_thickness), m_barUnderZoomCol);
    p.fillRect(rc(lo, m_margin, hi - lo, m_thickness), m_barNormalCol);
    p.fillRect(rc(hi, m_margin, m_barPixLen - hi, m_thickness), m_barUnderZoomCol);

    if (m_backgrPixmap)
        p.drawPixmap(pt(0, m_margin), *m_backgrPixmap);

    p.setPen(QPen(m_areaBorderCol, 1));
    p.setBrush(m_mouseInside ? m_areaHoverCol : m_areaNormalCol);
    p.drawRect(rc(m_barStartPix + 0.5, 0.5, m_barEndPix - m_barStartPix, cross - 1));

    if (!m_mouseInside)
        return;
    const double mid = m_thickness / 2 + m_margin + 0.5;
    p.setPen(Qt::NoPen);
    p.setBrush(m_arrowCol);
    auto arrow = [&](double a, int direction) {
        QPainterPath path;
        path.moveTo(pt(a, mid - ARROW_HALF_BASE));
        path.lineTo(pt(a + direction * ARROW_LEN, mid));
        path.lineTo(pt(a, mid + ARROW_HALF_BASE));
        path.closeSubpath();
        p.drawPath(path);
    };
    const double start = m_barStartPix + 0.5;
    const double end = m_barEndPix + 0.5;
    arrow(start - 2, -1);
    arrow(end + 2, 1);
    if (m_barEndPix - m_barStartPix >= ARROWS_MIN_BAR) {
        const double m = (m_barStartPix + m_barEndPix) / 2 + 0.5;
        arrow(m - 1, -1);
        arrow(m + 1, 1);
        arrow(start + 2, 1);
        arrow(end - 2, -1);
    }
}

void ScrollZoomWidget::resizeEvent(QResizeEvent *)
{
    recalcBar();
    forceNewBackground();
}

void ScrollZoomWidget::updateHover(int pos)
{
    m_hoverPart = PartNone;
    // The tenth shifts each border outwards. With a bar from 10 to 60, positions 8 to 12 take the
    // start and 58 to 62 the end; 13 to 57 is the body, and 7 is nothing.
    const double d1 = std::abs(m_barStartPix - 0.1 - pos);
    if (d1 <= HOVER_DIST)
        m_hoverPart = PartStartBorder;
    const double d2 = std::abs(m_barEndPix + 0.1 - pos);
    // On a bar so short that both are in reach the nearer border wins, the start on a tie.
    if (d2 <= HOVER_DIST && (m_hoverPart == PartNone || d1 > d2))
        m_hoverPart = PartEndBorder;
    if (m_hoverPart == PartNone && m_barStartPix <= pos && pos <= m_barEndPix)
        m_hoverPart = PartBody;

    switch (m_hoverPart) {
    case PartBody:
        setCursor(Qt::ClosedHandCursor);
        break;
    case PartStartBorder:
    case PartEndBorder:
        setCursor(m_orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void ScrollZoomWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int pos = posAlongAxis(event->pos());
    if (m_hoverPart != PartNone) {
        if (!m_dragging) {
            m_dragging = true;
            m_pressPos = pos;
            m_pressX1 = m_x1;
            m_pressX2 = m_x2;
        }
        return;
    }
    if (reachesBeyondTotal() || m_pageStep <= 0.0)
        return;
    // Signed like the window, so a press before the bar leads towards the range's start in a
    // descending range too. A window of 50 units with a step of 0.9 pages by 45.
    const double page = (m_x2 - m_x1) * m_pageStep;
    if (pos < m_barStartPix)
        animateX1(m_x1 - page, 0.3, QEasingCurve::InOutQuad);
    else if (pos > m_barEndPix)
        animateX1(m_x1 + page, 0.3, QEasingCurve::InOutQuad);
    else
        return;
    touchUserTime();
}

void ScrollZoomWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int pos = posAlongAxis(event->pos());
    if (!m_dragging) {
        updateHover(pos);
        return;
    }
    // Measured from the press and not from the last move, so limits met on the way leave no trace
    // when the mouse comes back.
    const double d = (pos - m_pressPos) / m_pixPerUnit;
    const double s = dir();
    double x1 = m_x1;
    double x2 = m_x2;
    int mode = KeepStart;
    if (m_hoverPart == PartBody) {
        x1 = m_pressX1 + d;
        x2 = m_pressX2 + d;
    } else if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        // One-sided: the other end stays where it is.
        if (m_hoverPart == PartStartBorder) {
            x1 = m_pressX1 + d;
            // An end drawn past the other gives an empty window, which normalizeWindow opens to
            // the shortest length, away from the end that stays.
            if (s * x1 > s * x2)
                x1 = x2;
            mode = KeepEnd;
        } else {
            x2 = m_pressX2 + d;
            if (s * x2 < s * x1)
                x2 = x1;
        }
    } else {
        // Symmetric around the window's centre at the press; the ends cannot
        // cross it.
        const double c = (m_pressX1 + m_pressX2) / 2.0;
        // The borders mirror each other: the start of a window of 40 to 60 drawn 5 units in gives
        // 45 to 55, its end drawn 5 units out gives 35 to 65.
        const double dd = m_hoverPart == PartStartBorder ? d : -d;
        x1 = m_pressX1 + dd;
        x2 = m_pressX2 - dd;
        if (s * x1 > s * c)
            x1 = c;
        if (s * x2 < s * c)
            x2 = c;
        mode = KeepCentre;
    }
    applyWindow(x1, x2, mode);
}

void ScrollZoomWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    touchUserTime();
    // The bar has moved under the mouse, so part and cursor are found anew.
    updateHover(posAlongAxis(event->pos()));
}

void ScrollZoomWidget::wheelEvent(QWheelEvent *event)
{
    const double n = wheelNotches(event->angleDelta());
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (!ctrl && m_wheelScrollStep > 0.0) {
        // Taken even when nothing moves, or a parent could scroll instead.
        event->accept();
        if (m_dragging || reachesBeyondTotal())
            return;
        double dx = 0.0;
        if (!event->pixelDelta().isNull()) {
            const double pd = m_orientation == Qt::Horizontal ? event->pixelDelta().x() : event->pixelDelta().y();
            dx = -pd * (m_x2 - m_x1) / m_viewPixLen;
        } else {
            dx = -(m_x2 - m_x1) * m_wheelScrollStep * n;
        }
        if (dx != 0.0)
            setX1(m_x1 + dx);
        touchUserTime();
        return;
    }
    if (ctrl && m_wheelZoomBase > 1.0) {
        event->accept();
        if (m_dragging)
            return;
        const double f = std::pow(m_wheelZoomBase, n);
        if (f != 1.0) {
            setZoomF(zoomF() * f);
            touchUserTime();
        }
        return;
    }
    event->ignore();
}

void ScrollZoomWidget::enterEvent(QEvent *)
{
    m_mouseInside = true;
    update();
}

void ScrollZoomWidget::leaveEvent(QEvent *)
{
    m_mouseInside = false;
    update();
}

// Takes the member by reference, so the colour setters below share one path that stores and
// repaints.
void ScrollZoomWidget::setColour(QColor &member, const QColor &c)
{
    member = c;
    update();
}

void ScrollZoomWidget::setBackgrCol(const QColor &c) { setColour(m_backgrCol, c); }
void ScrollZoomWidget::setBarNormalCol(const QColor &c) { setColour(m_barNormalCol, c); }
void ScrollZoomWidget::setBarUnderZoomCol(const QColor &c) { setColour(m_barUnderZoomCol, c); }
void ScrollZoomWidget::setAreaBorderCol(const QColor &c) { setColour(m_areaBorderCol, c); }
void ScrollZoomWidget::setAreaNormalCol(const QColor &c) { setColour(m_areaNormalCol, c); }
void ScrollZoomWidget::setAreaHoverCol(const QColor &c) { setColour(m_areaHoverCol, c); }
void ScrollZoomWidget::setMarkBorderCol(const QColor &c) { setColour(m_markBorderCol, c); }
void ScrollZoomWidget::setFunnel0Col(const QColor &c) { setColour(m_funnel0Col, c); }
void ScrollZoomWidget::setFunnel1Col(const QColor &c) { setColour(m_funnel1Col, c); }
void ScrollZoomWidget::setArrowCol(const QColor &c) { setColour(m_arrowCol, c); }
void ScrollZoomWidget::setLine0Col(const QColor &c) { setColour(m_line0Col, c); }
void ScrollZoomWidget::setLine1Col(const QColor &c) { setColour(m_line1Col, c); }
