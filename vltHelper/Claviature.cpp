/*
 * Draws a piano keyboard and turns mouse positions into pitches. calcGeometry lays the keys out in
 * keyboard coordinates, x along the keys from the lowest and y from the back edge to the front;
 * painting and hit testing both read that layout, and keyboardToWidget turns or mirrors it for the
 * screen. Setters that affect the layout go through relayout, while colours and mirroring only ask
 * for a repaint. Key pictures are cached by width and dropped with each new layout.
 */
#include "vltHelper/Claviature.h"

#include "Rounding.h"
#include "vltHelper/NoteLib.h"
#include "vltHelper/VltIntHelpers.h"
#include "vltHelper/VltToolsErr.h"
#include "vltHelper/VltToolsGui.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace VltHelper {

namespace {

// Painted under everything, in the widget and in the white key pictures, so it shows wherever the
// key faces leave room.
const QColor kGapColor(64, 64, 64);
// Flat fills for keys less than two pixels wide, which get no picture.
const QColor kNarrowWhiteColor(230, 230, 230);
const QColor kNarrowBlackColor(32, 32, 32);
const QColor kLeftEdgeColor(0, 0, 0, 150);

// Where a white key starts, in slices relative to its own: C, D and E share three
// slices' worth of room five ways, F, G, A and H four slices' worth seven ways, so
// the black keys keep their own slices.
double whiteKeyOffset(int pitchClass)
{
    // In slices from C, D starts at 2 - 0.33 = 1.67 and E at 4 - 0.66 = 3.34, so with F at 5 the
    // three keys are about 1.67 wide. G, A and H start at 6.75, 8.5 and 10.25, which makes the
    // upper four 1.75 wide each.
    switch (pitchClass) {
    case 2: return -0.33;
    case 4: return -0.66;
    case 7: return -0.25;
    case 9: return -0.5;
    case 11: return -0.75;
    default: return 0.0;
    }
}

// A key outline from the edge at top down to front, both front corners rounded.
QPainterPath frontRoundedKey(double left, double top, double right, double front, double radius)
{
    // Limits the radius to half the width and to the full height, so that the two corners cannot
    // cross on tiny keys, and never lets it go below zero.
    radius = std::max(0.0, std::min({radius, (right - left) / 2, front - top}));
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(left, front - radius);
    path.quadTo(left, front, left + radius, front);
    path.lineTo(right - radius, front);
    path.quadTo(right, front, right, front - radius);
    path.lineTo(right, top);
    path.closeSubpath();
    return path;
}

// Stores the value when it differs; true when it did.
template <typename T>
bool changeValue(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// Key colours start out transparent, so alpha 0 has to count as no colour.
bool isVisibleColor(const QColor &color)
{
    return color.isValid() && color.alpha() > 0;
}

} // namespace

Claviature::Claviature(QWidget *parent)
    : QWidget(parent)
    , m_devicePixelRatio(std::max(devicePixelRatio(), 1))
    , m_cMarkerOctaves({4})
{
    CMarker octave4;
    octave4.color = QColor(255, 0, 0);
    octave4.italic = true;
    m_cMarkers = {octave4};
    // Sizes the per-key vectors that the other methods index; 21 to 108 makes 88 keys.
    setPitches(21, 108);
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // go unnoticed.
    setMouseTracking(true);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &Claviature::on_timer);
    // The pedal key can change while the mouse rests, so it is also polled every 100 ms.
    m_timer->start(100);
}

// ---- settings

void Claviature::setPitches(int lowest, int highest)
{
    // Black end keys are moved inwards, 22 to 23 and 106 to 105, and the limits 0 and 127 are
    // white as well. The keyboard thus begins and ends with a white key, which calcGeometry relies
    // on.
    if (NoteLib::isBlackKey(lowest))
        ++lowest;
    lowest = std::max(lowest, 0);
    if (NoteLib::isBlackKey(highest))
        --highest;
    highest = std::min(highest, 127);
    // Moving inwards can also turn the range round: 61 to 61 becomes 62 to 60.
    if (highest < lowest)
        ERR("Claviature::setPitches - Invalid pitch range");
    // An unchanged range keeps the key colours; a new one clears them below.
    if (lowest == m_lowestPitch && highest == m_highestPitch)
        return;

    m_lowestPitch = lowest;
    m_highestPitch = highest;
    m_keyCount = highest - lowest + 1;
    m_blackKey.resize(m_keyCount);
    for (int i = 0; i < m_keyCount; ++i)
        m_blackKey[i] = NoteLib::isBlackKey(lowest + i);
    // Colours are stored by index from the lowest pitch, so the old ones would land on other keys.
    m_keyColors = QVector<QColor>(m_keyCount, QColor(Qt::transparent));
    setCursor(Qt::ArrowCursor);
    // The old index would name another pitch in the new range.
    m_hoveredKey = -1;
    m_mouseDown = false;
    relayout();
}

void Claviature::setOrientation(Qt::Orientation orientation)
{
    if (changeValue(m_orientation, orientation))
        relayout();
}

void Claviature::setCMarkerEnabled(bool enabled)
{
    // The size of the key names is worked out in calcGeometry, so switching them on needs a new
    // layout, not just a repaint.
    if (changeValue(m_cMarkerEnabled, enabled))
        relayout();
}

void Claviature::setCMarkerDefault(const CMarker &marker)
{
    if (changeValue(m_cMarkerDefault, marker))
        relayout();
}

void Claviature::setCMarkerCustom(const QVector<int> &octaves, const QVector<CMarker> &markers)
{
    // The two vectors are pairs by index: paintEvent finds the octave in one and takes the marker
    // at the same place in the other.
    if (octaves.size() != markers.size())
        ERR("Claviature::setCMarkerCustom - Invalid vector sizes");
    if (octaves == m_cMarkerOctaves && markers == m_cMarkers)
        return;
    m_cMarkerOctaves = octaves;
    m_cMarkers = markers;
    relayout();
}

void Claviature::setMirrored(bool mirrored)
{
    // Mirroring enters only through the coordinate mapping, so the key layout stays valid.
    if (changeValue(m_mirrored, mirrored))
        update();
}

void Claviature::setTopEdgeColor(const QColor &color)
{
    if (changeValue(m_topEdgeColor, color))
        update();
}

void Claviature::setOctavSepColor(const QColor &color)
{
    if (changeValue(m_octavSepColor, color))
        update();
}

void Claviature::relayout()
{
    calcGeometry();
    update();
}

void Claviature::setKeyColor(int pitch, const QColor &color)
{
    if (pitch < m_lowestPitch || pitch > m_highestPitch)
        return;
    // The index counts from the lowest pitch: with 21 as the lowest, pitch 60 is entry 39.
    if (changeValue(m_keyColors[pitch - m_lowestPitch], color))
        update();
}

QColor Claviature::keyColor(int pitch) const
{
    if (pitch < m_lowestPitch || pitch > m_highestPitch)
        return QColor();
    return m_keyColors[pitch - m_lowestPitch];
}

void Claviature::setStatusBar(QStatusBar *statusBar)
{
    m_statusBar = statusBar;
}

// Does not repaint by itself. The callback runs at the end of each later paintEvent and gets user
// handed back unchanged.
void Claviature::setKeyPaintCallback(void *user, KeyPaintCallback callback)
{
    m_paintUser = user;
    m_paintCallback = callback;
}

QString Claviature::keyName(int pitch) const
{
    if (pitch < m_lowestPitch || pitch > m_highestPitch)
        return QString();
    return NoteLib::pitchName(pitch, 2);
}

// ---- geometry

void Claviature::calcGeometry()
{
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Both measures are at least 1, so a widget without any size still gets a positive slice
    // width.
    m_length = std::max(double(horizontal ? width() : height()), 1.0);
    m_depth = std::max(double(horizontal ? height() : width()), 1.0);
    // Whole pixels, so that black keys end on a pixel edge: a depth of 100 gives 60.
    m_blackDepth = std::max(roundHalfAway(0.6 * m_depth), 1);
    // Each semitone gets one slice of equal width; 880 pixels for 88 keys make 10.
    m_unit = m_length / m_keyCount;

    m_keyStart.resize(m_keyCount);
    m_keyEnd.resize(m_keyCount);
    // Key 0 starts at 0 whatever its class; every white key ends where the next
    // white key starts, the last one at the end of the axis.
    m_keyStart[0] = 0.0;
    // Index 0 is a white key, as setPitches ensures.
    int previousWhite = 0;
    for (int i = 1; i < m_keyCount; ++i) {
        if (m_blackKey[i]) {
            m_keyStart[i] = m_unit * i;
            m_keyEnd[i] = m_unit * (i + 1);
        } else {
            // With lowest pitch 21 and slices of 10, key 2 has class 11 and starts at 10 * (2 -
            // 0.75) = 12.5. Key 0 ends there, while the black key between them covers 10 to 20.
            m_keyStart[i] = m_unit * (i + whiteKeyOffset(modPositive(m_lowestPitch + i, 12)));
            m_keyEnd[previousWhite] = m_keyStart[i];
            previousWhite = i;
        }
    }
    m_keyEnd[previousWhite] = m_length;

    m_keyStartPx.resize(m_keyCount);
    m_keyEndPx.resize(m_keyCount);
    m_keyRects.resize(m_keyCount);
    m_exactKeyRects.resize(m_keyCount);
    for (int i = 0; i < m_keyCount; ++i) {
        // Neighbouring white keys share an edge value, so rounding leaves neither a gap nor an
        // overlap. The unrounded edges are kept for keys too thin to survive rounding.
        m_keyStartPx[i] = roundHalfAway(m_keyStart[i]);
        m_keyEndPx[i] = roundHalfAway(m_keyEnd[i]);
        const double keyDepth = m_blackKey[i] ? m_blackDepth : m_depth;
        m_keyRects[i] = QRectF(m_keyStartPx[i], 0.0, m_keyEndPx[i] - m_keyStartPx[i], keyDepth);
        m_exactKeyRects[i] = QRectF(m_keyStart[i], 0.0, m_keyEnd[i] - m_keyStart[i], keyDepth);
    }

    // The name of pitch 60 sets the upper limit for all names, so that they come out alike. When
    // 60 is out of range or its name does not fit, -1 stays and each name is fitted by itself.
    // labelRect reads the rectangles and the black depth, so this has to follow them.
    m_labelPixelSize = -1;
    if (m_cMarkerEnabled && m_lowestPitch <= 60 && 60 <= m_highestPitch) {
        QFont font;
        if (fitLabelFont(labelRect(60 - m_lowestPitch), keyName(60), 0, false, &font))
            m_labelPixelSize = font.pixelSize();
    }

    // The pictures depend on depth and slice width too, not only on the width they are looked up
    // by.
    m_whiteKeyCache.clear();
    m_blackKeyCache.clear();
}

// Calls made later act on a point first, so mirroring flips the depth before the keyboard is
// turned. In a vertical widget 200 high, unmirrored, keyboard point (50, 10) lands at (10, 150):
// the lowest key is at the bottom and the back edge at the left.
QTransform Claviature::keyboardToWidget() const
{
    QTransform t;
    if (m_orientation == Qt::Vertical) {
        t.translate(0, height());
        t.rotate(-90);
    }
    if (m_mirrored) {
        t.translate(0, m_depth);
        t.scale(1, -1);
    }
    return t;
}

QRectF Claviature::labelRect(int keyIndex) const
{
    if (keyIndex < 0 || keyIndex >= m_keyCount)
        return QRectF();
    const QRectF key = m_keyRects[keyIndex];
    // The part of a key in front of the black keys, ending 3 pixels before the front. The maximum
    // keeps the rectangle from turning inside out on a shallow keyboard.
    QRectF r(QPointF(key.left(), m_blackDepth), QPointF(key.right(), std::max(key.bottom() - 3, double(m_blackDepth))));
    // A key 20 wide and 100 deep has the strip from 60 to 97; 4 off each side and 3.7 off each end
    // leave 12 by 29.6.
    const double side = 0.2 * r.width();
    const double end = (r.height() > 20 ? 0.1 : 0.05) * r.height();
    r.adjust(side, end, -side, -end);
    // The result is in widget coordinates, so on a vertical keyboard width and height change
    // places and the text can be drawn upright.
    return keyboardToWidget().mapRect(r);
}

// Looks for a pixel size of at least 8 at which the text fits the width, starting from the
// smallest of the label height, 30 and maximum. On an early false the font is left untouched. A
// maximum of 0 or less sets no limit, which covers the -1 of m_labelPixelSize.
bool Claviature::fitLabelFont(const QRectF &labelRect, const QString &text, int maximum, bool italic,
                              QFont *font) const
{
    const int w = roundHalfAway(labelRect.width());
    const int h = roundHalfAway(labelRect.height());
    if (w <= 2 || h <= 2)
        return false;
    int startSize = std::min(h, 30);
    if (maximum > 0)
        startSize = std::min(startSize, maximum);
    if (startSize <= 7)
        return false;
    *font = QFont("Arial");
    font->setItalic(italic);
    return fitFontPixelSize(*font, text, w, startSize, 8);
}

int Claviature::keyIndexAt(const QPoint &widgetPos) const
{
    double x = widgetPos.x();
    double y = widgetPos.y();
    if (m_orientation == Qt::Vertical) {
        // Pixel rows count down from the top while keys count up from the bottom: the lowest row,
        // height() - 1, gives 0.
        const double along = height() - 1 - y;
        y = x;
        x = along;
    }
    if (m_mirrored)
        y = m_depth - y;
    // Tests the centre of the pixel, so a click next to a shared edge belongs to one key only.
    const QPointF p(x + 0.5, y + 0.5);
    // White key rectangles take the full depth and reach under the black ones, so the black keys
    // must be asked first.
    for (bool black : {true, false}) {
        for (int i = 0; i < m_keyCount; ++i) {
            if (m_blackKey[i] == black && m_keyRects[i].contains(p))
                return i;
        }
    }
    return -1;
}

int Claviature::pitchAt(const QPoint &widgetPos) const
{
    const int index = keyIndexAt(widgetPos);
    return index < 0 ? noPitch : m_lowestPitch + index;
}

// ---- mouse, pedal, status

void Claviature::pedalCheck()
{
    // The modifiers held now, not those of the last event: the timer asks too.
    const bool down = QGuiApplication::queryKeyboardModifiers().testFlag(m_pedalKey);
    if (down == m_pedalDown)
        return;
    // Stored before the signal, so that a check set off by a receiver does not report the same
    // change again.
    m_pedalDown = down;
    emit si_pedalToggled(down);
}

void Claviature::on_timer()
{
    pedalCheck();
}

void Claviature::updateStatusText()
{
    if (!m_statusBar)
        return;
    // No key under the mouse takes the message away instead of showing an empty one.
    if (m_hoveredKey < 0) {
        m_statusBar->clearMessage();
        return;
    }
    const int pitch = m_lowestPitch + m_hoveredKey;
    m_statusBar->showMessage(tr("Taste: %1").arg(keyName(pitch)) + QStringLiteral("   ") +
                             tr("MIDI-Nr: %1").arg(pitch));
}

void Claviature::mouseMoveEvent(QMouseEvent *event)
{
    pedalCheck();
    const int key = keyIndexAt(event->pos());
    // Moves within one key send nothing; leaving the keys gives index -1 and is reported as
    // noPitch.
    if (key == m_hoveredKey)
        return;
    m_hoveredKey = key;
    const int pitch = key < 0 ? noPitch : m_lowestPitch + key;
    emit si_keyHover(pitch, 0);
    emit si_keyMouse(pitch, 0);
    updateStatusText();
}

void Claviature::mousePressEvent(QMouseEvent *event)
{
    pedalCheck();
    const int pitch = pitchAt(event->pos());
    if (pitch != noPitch)
        emit si_keyClicked(pitch, event->button(), 0);
    // si_keyClicked above goes out for any button, the press state and si_keyMouse belong to the
    // left one.
    if (event->button() == Qt::LeftButton && !m_mouseDown) {
        m_mouseDown = true;
        if (pitch != noPitch)
            emit si_keyMouse(pitch, 0);
    }
}

void Claviature::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    if (pitchAt(event->pos()) != noPitch)
        emit si_keyMouse(noPitch, 0);
}

void Claviature::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The hover has already ended when the mouse left the keys before it left the widget.
    if (m_hoveredKey < 0)
        return;
    m_hoveredKey = -1;
    emit si_keyHover(noPitch, 0);
    updateStatusText();
}

void Claviature::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt repaints after a resize, so update() is not needed. The signal follows the new layout so
    // that its receivers read current rectangles.
    calcGeometry();
    emit si_keyRectChanged();
}

// ---- painting

QVector<int> Claviature::cachedWhiteKeyWidths() const
{
    QVector<int> widths;
    for (const CachedKey &k : m_whiteKeyCache)
        widths << k.width;
    return widths;
}

QVector<int> Claviature::cachedBlackKeyWidths() const
{
    QVector<int> widths;
    for (const CachedKey &k : m_blackKeyCache)
        widths << k.width;
    return widths;
}

// Rounding leaves few different widths, so a linear search is enough: with slices of 10, C, D and
// E span 0, 17, 33 and 50, and widths 17, 16 and 17 share two pictures. The returned reference is
// good only until the cache grows or is cleared, so it has to be used at once.
const QPixmap &Claviature::keyPixmap(bool black, int width)
{
    QVector<CachedKey> &cache = black ? m_blackKeyCache : m_whiteKeyCache;
    for (const CachedKey &k : cache) {
        if (k.width == width)
            return k.pixmap;
    }
    cache.append({width, black ? renderBlackKey(width) : renderWhiteKey(width)});
    ++m_keyPixmapRenderCount;
    return cache.last().pixmap;
}

QPixmap Claviature::renderWhiteKey(int width) const
{
    const int dpr = m_devicePixelRatio;
    // Allocated in device pixels and painted in logical ones: at ratio 2, a key 17 wide gets 34
    // pixels.
    QPixmap pixmap(width * dpr, int(std::ceil(m_depth)) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QRectF r(0, 0, width, m_depth);
    p.fillRect(r, kGapColor);
    // Leaves a row of the gap colour along the front.
    if (r.height() > 1)
        r.setBottom(r.bottom() - 1);
    // About the width of a white key, but never more than the depth. Slices of 10 give 17.1, hence
    // a radius of 1.71 and, being above 15, an extra pixel of gap on each side.
    const double k = std::min(12.0 / 7.0 * m_unit, m_depth);
    const double radius = 0.1 * k;
    if (k > 15)
        r.adjust(1, 0, -1, 0);

    QLinearGradient face(r.topLeft(), r.bottomRight());
    face.setColorAt(0, QColor(220, 220, 220));
    face.setColorAt(1, QColor(240, 240, 240));
    p.fillPath(frontRoundedKey(r.left() + 0.5, r.top(), r.right() - 1.5, r.bottom() - 1.5, radius), face);

    // Light from the left: a white strip along the left side, a grey one along the right.
    const double lift = std::max(radius, 1.5);
    const double lightWidth = std::max(m_unit / 7, 1.0);
    // Both strips keep the full height but are shifted up by lift, so they stop short of the
    // rounded front corners.
    p.fillRect(QRectF(r.left() + std::min(lightWidth - 1, 5.0), r.top() - lift, lightWidth, r.height()), Qt::white);
    const double shadeWidth = qBound(1.0, m_unit / 7, 60.0);
    p.fillRect(QRectF(r.right() - 0.5 - shadeWidth, r.top() - lift, shadeWidth, r.height()), QColor(211, 211, 211));
    return pixmap;
}

QPixmap Claviature::renderBlackKey(int width) const
{
    const int dpr = m_devicePixelRatio;
    // One unit wider than the key for the shadow on its right.
    QPixmap pixmap(int(width + m_unit) * dpr, m_blackDepth * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF r(0, 0, width, m_blackDepth);
    const double a = std::min(m_unit, double(m_blackDepth));
    const double radius = std::max(0.1 * a, 1.0);
    QLinearGradient body(r.topLeft(), r.bottomRight());
    body.setColorAt(0, QColor(64, 64, 64));
    body.setColorAt(1, Qt::black);
    p.fillPath(frontRoundedKey(r.left(), r.top(), r.right(), r.bottom(), radius), body);

    // Smaller keys have no room for the details and stay a plain rounded body.
    if (a > 3) {
        const double f = std::min(a / 12, 6.0);
        const double e = std::min(m_unit / 12, 6.0);
        // The sloping front face, arched towards the back.
        QPainterPath front;
        front.moveTo(r.left() + e, r.bottom() - f);
        front.cubicTo(r.left() + e, r.bottom() - 0.6 * a, r.right() - e, r.bottom() - 0.6 * a, r.right() - e,
                      r.bottom() - f);
        front.closeSubpath();
        p.fillPath(front, QColor(36, 36, 36));

        // A highlight along the left side that curves away above the front.
        const double highlightEnd = r.bottom() - a / 8;
        QPainterPath highlight;
        highlight.moveTo(r.left() + e, r.top());
        highlight.lineTo(r.left() + e, highlightEnd);
        highlight.quadTo(r.left() + 2 * e, highlightEnd, r.left() + 2 * e, highlightEnd - e);
        highlight.lineTo(r.left() + 2 * e, r.top());
        highlight.closeSubpath();
        QLinearGradient light(r.left() + e, 0, r.left() + 2 * e + a / 5, 0);
        light.setColorAt(0, QColor(128, 128, 128));
        light.setColorAt(1, Qt::white);
        p.fillPath(highlight, light);
    }

    // Half a slice wide: slices of 10 give 5 pixels, slices under 2 give no shadow.
    const int shadowWidth = int(m_unit / 2);
    if (shadowWidth > 0) {
        const double x0 = r.right();
        const double x1 = x0 + shadowWidth;
        QPainterPath shadow;
        shadow.moveTo(x0, r.top());
        shadow.lineTo(x1, r.top());
        shadow.lineTo(x1, std::max(r.top(), r.bottom() - shadowWidth));
        shadow.quadTo(x1, r.bottom(), x0, r.bottom());
        shadow.closeSubpath();
        QLinearGradient fade(x0, 0, x1, 0);
        fade.setColorAt(0, QColor(0, 0, 0, 100));
        // Full strength over the first fifth, then fading to nothing.
        fade.setColorAt(0.2, QColor(0, 0, 0, 100));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillPath(shadow, fade);
    }
    return pixmap;
}

void Claviature::paintEvent(QPaintEvent *event)
{
    const QRect update = event->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(update, kGapColor);

    const QTransform toWidget = keyboardToWidget();
    p.setTransform(toWidget);
    // The dirty area is taken back to keyboard coordinates, so the tests below hold in either
    // orientation and when mirrored.
    const QRectF area = toWidget.inverted().mapRect(QRectF(update));
    // Uses the wider of the exact and the rounded span, since either may be painted. extra makes
    // room for the shadow to the right of a black key.
    auto overlaps = [&](int i, double extra) {
        return std::min(m_keyStart[i], m_keyStartPx[i]) <= area.right() &&
               std::max(m_keyEnd[i], m_keyEndPx[i]) + extra >= area.left();
    };

    // White keys come first, so that black keys and their shadows lie over them.
    for (bool black : {false, true}) {
        for (int i = 0; i < m_keyCount; ++i) {
            if (m_blackKey[i] != black || !overlaps(i, black ? m_unit : 0.0))
                continue;
            const int width = int(m_keyEndPx[i] - m_keyStartPx[i]);
            // Rounding could leave such a key with no width at all, so it is filled from its exact
            // rectangle instead.
            const bool narrow = width < 2;
            if (!narrow) {
                p.drawPixmap(QPointF(m_keyStartPx[i], 0), keyPixmap(black, width));
            } else if (black) {
                p.fillRect(m_exactKeyRects[i], kNarrowBlackColor);
            } else {
                QRectF r = m_exactKeyRects[i];
                if (r.height() > 1)
                    r.setBottom(r.bottom() - 1);
                r = QRectF(QPointF(r.left() + 0.1, r.top()), QPointF(r.right() - 0.2, r.bottom() - 1.5));
                if (r.width() > 0 && r.height() > 0)
                    p.fillRect(r, kNarrowWhiteColor);
            }
            // Laid over the finished key, so a half-transparent colour lets the key show through.
            if (isVisibleColor(m_keyColors[i]))
                p.fillRect(narrow ? m_exactKeyRects[i] : m_keyRects[i], m_keyColors[i]);
        }
    }

    if (isVisibleColor(m_octavSepColor)) {
        p.setPen(QPen(m_octavSepColor, qBound(0.5, 0.3 * m_unit, 3.0)));
        for (int i = 0; i + 1 < m_keyCount; ++i) {
            // The separator stands after class 11, where the next C begins. The loop stops before
            // the last key, so none is drawn at the end of the keyboard.
            if (modPositive(m_lowestPitch + i, 12) != 11)
                continue;
            const double x = m_unit < 2 ? m_keyEnd[i] : m_keyEndPx[i];
            // The margin of 10 covers the width of the line, so one lying just outside the area is
            // still drawn.
            if (x >= area.left() - 10 && x <= area.right() + 10)
                drawLine(&p, x, 0, x, m_depth);
        }
    }

    p.setPen(QPen(m_topEdgeColor, 1));
    drawLine(&p, 0, 0.5, m_length, 0.5);
    if (area.left() <= 0) {
        p.setPen(QPen(kLeftEdgeColor, 1));
        drawLine(&p, 0.5, 0, 0.5, m_depth);
    }
    // labelRect already gives widget coordinates, and names drawn under the transform would be
    // turned or mirrored.
    p.resetTransform();

    // With 21 to 108 the names run from pitch 24 to 96; 108 is the end of the range.
    if (m_cMarkerEnabled) {
        // The C keys strictly inside the range: a C at either end carries no name.
        for (int pitch = (floorDiv(m_lowestPitch, 12) + 1) * 12; pitch < m_highestPitch; pitch += 12) {
            const QRectF label = labelRect(pitch - m_lowestPitch);
            if (!label.intersects(QRectF(update)))
                continue;
            const int octaveIndex = m_cMarkerOctaves.indexOf(NoteLib::octaveOfPitch(pitch));
            const CMarker &marker = octaveIndex >= 0 ? m_cMarkers[octaveIndex] : m_cMarkerDefault;
            const QString name = keyName(pitch);
            QFont font;
            // A name that does not fit is left out, not cut off.
            if (!fitLabelFont(label, name, m_labelPixelSize, marker.italic, &font))
                continue;
            p.setFont(font);
            p.setPen(marker.color);
            p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, name);
        }
    }

    // Runs last, so it paints over keys and names, with a painter in widget coordinates that still
    // carries the last pen and font.
    if (m_paintCallback)
        m_paintCallback(m_paintUser, this, &p, update);
}

} // namespace VltHelper
