#pragma once
// Piano keyboard with an evenly divided pitch axis: every semitone, black or white,
// owns a slice of the same length, so the keys line up with any pitch axis drawn
// beside them. White keys are drawn wider than their slice and meet under the black
// keys. GUI thread only.
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QVector>
#include <QWidget>

#include <climits>

class QStatusBar;
class QTimer;

namespace VltHelper {

class Claviature : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor topEdgeColor READ topEdgeColor WRITE setTopEdgeColor)
    Q_PROPERTY(QColor octavSepColor READ octavSepColor WRITE setOctavSepColor)
    Q_PROPERTY(bool cMarkerEnabled READ cMarkerEnabled WRITE setCMarkerEnabled)

public:
    // How the name of a C key is written.
    struct CMarker
    {
        QColor color = QColor(0, 0, 0, 128);
        bool italic = false;

        bool operator==(const CMarker &o) const { return color == o.color && italic == o.italic; }
        bool operator!=(const CMarker &o) const { return !(*this == o); }
    };

    // Draws further decorations over the keyboard, in widget coordinates.
    typedef void (*KeyPaintCallback)(void *user, Claviature *claviature, QPainter *painter, const QRect &updateRect);

    // The pitch of the signals when the mouse is over no key.
    static constexpr int noPitch = INT_MIN;

    explicit Claviature(QWidget *parent = nullptr);

    // The first and last key; a black end moves one semitone inward, then the range
    // is limited to 0..127. An empty range is a program error (fatal).
    void setPitches(int lowest, int highest);
    // Horizontal: pitch rises to the right, keys hang from the top edge. Vertical:
    // pitch rises upward, keys extend from the left edge.
    void setOrientation(Qt::Orientation orientation);
    void setCMarkerEnabled(bool enabled);
    void setCMarkerDefault(const CMarker &marker);
    // Markers for the C names of the listed octaves (octaveOfPitch); both vectors must
    // have the same size (fatal otherwise).
    void setCMarkerCustom(const QVector<int> &octaves, const QVector<CMarker> &markers);
    // The keys extend from the other long edge (bottom, or right when vertical).
    void setMirrored(bool mirrored);
    void setTopEdgeColor(const QColor &color);
    // Transparent: no octave separators.
    void setOctavSepColor(const QColor &color);
    // Overlay colour of one key; ignored outside the range.
    void setKeyColor(int pitch, const QColor &color);
    // Where the key under the mouse is named; null for none.
    void setStatusBar(QStatusBar *statusBar);
    void setKeyPaintCallback(void *user, KeyPaintCallback callback);

    // Both spellings of a black key with the octave mark; empty outside the range.
    QString keyName(int pitch) const;

    QColor topEdgeColor() const { return m_topEdgeColor; }
    QColor octavSepColor() const { return m_octavSepColor; }
    bool cMarkerEnabled() const { return m_cMarkerEnabled; }

    // ---- read-only state, for the program's views, the tests and the probe

    int lowestPitch() const { return m_lowestPitch; }
    int highestPitch() const { return m_highestPitch; }
    int keyCount() const { return m_keyCount; }
    Qt::Orientation orientation() const { return m_orientation; }
    bool isMirrored() const { return m_mirrored; }
    QColor keyColor(int pitch) const;
    CMarker cMarkerDefault() const { return m_cMarkerDefault; }
    QVector<int> cMarkerOctaves() const { return m_cMarkerOctaves; }
    QVector<CMarker> cMarkers() const { return m_cMarkers; }
    // Extent of the pitch axis and across it in pixels, both at least 1.
    double keyboardLength() const { return m_length; }
    double keyboardDepth() const { return m_depth; }
    int blackDepth() const { return m_blackDepth; }
    // The slice of one semitone.
    double unit() const { return m_unit; }
    // Key positions along the axis, exact and rounded to whole pixels, per key.
    const QVector<double> &keyStarts() const { return m_keyStart; }
    const QVector<double> &keyEnds() const { return m_keyEnd; }
    const QVector<double> &keyStartsPx() const { return m_keyStartPx; }
    const QVector<double> &keyEndsPx() const { return m_keyEndPx; }
    // Key rectangles in keyboard coordinates (x along the axis from the lowest key,
    // y across from the edge where the black keys start): rounded and exact.
    const QVector<QRectF> &keyRects() const { return m_keyRects; }
    const QVector<QRectF> &exactKeyRects() const { return m_exactKeyRects; }
    // The largest pixel size of the C names (middle C's); -1 none.
    int labelPixelSize() const { return m_labelPixelSize; }
    // Label rectangle of a white key, in widget coordinates.
    QRectF labelRect(int keyIndex) const;
    // The key under a widget point: its pitch, or noPitch.
    int pitchAt(const QPoint &widgetPos) const;
    // Index of the key under the mouse, -1 none.
    int hoveredKey() const { return m_hoveredKey; }
    // How many key pixmaps have been rendered since construction, and the widths the
    // caches hold now.
    int keyPixmapRenderCount() const { return m_keyPixmapRenderCount; }
    QVector<int> cachedWhiteKeyWidths() const;
    QVector<int> cachedBlackKeyWidths() const;

signals:
    void si_keyClicked(int nPitch, Qt::MouseButton button, int nZebraPos);
    // Part of the interface for owners that emit them; the widget's own mouse
    // handling does not.
    void si_keyPressed(int nPitch, int nZebraPos);
    void si_keyReleased(int nPitch, bool bClick);
    void si_keyHover(int nPitch, int nZebraPos);
    void si_keyMouse(int nPitch, int nZebraPos);
    bool si_pedalToggled(bool bPedal);
    void si_keyRectChanged();

public slots:
    // Every 100 ms: the pedal check.
    void on_timer();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct CachedKey
    {
        int width;
        QPixmap pixmap;
    };

    void calcGeometry();
    // The geometry anew, then a repaint.
    void relayout();
    // Keyboard coordinates to widget coordinates.
    QTransform keyboardToWidget() const;
    int keyIndexAt(const QPoint &widgetPos) const;
    void pedalCheck();
    void updateStatusText();
    // The font of a C name in the label rectangle: Arial, from min(h, 30) (and the
    // maximum when above 0) down to 8 pixels; false when nothing fits.
    bool fitLabelFont(const QRectF &labelRect, const QString &text, int maximum, bool italic, QFont *font) const;
    const QPixmap &keyPixmap(bool black, int width);
    QPixmap renderWhiteKey(int width) const;
    QPixmap renderBlackKey(int width) const;

    int m_devicePixelRatio;
    Qt::Orientation m_orientation = Qt::Horizontal;
    int m_lowestPitch = 0;
    int m_highestPitch = -1;
    int m_keyCount = 0;
    QVector<bool> m_blackKey;
    bool m_mirrored = false;
    QVector<QColor> m_keyColors;
    QColor m_topEdgeColor = QColor(64, 64, 64);
    QColor m_octavSepColor = QColor(Qt::transparent);
    bool m_cMarkerEnabled = false;
    CMarker m_cMarkerDefault;
    QVector<int> m_cMarkerOctaves;
    QVector<CMarker> m_cMarkers;
    void *m_paintUser = nullptr;
    KeyPaintCallback m_paintCallback = nullptr;
    QPointer<QStatusBar> m_statusBar;
    Qt::KeyboardModifier m_pedalKey = Qt::ControlModifier;
    bool m_pedalDown = false;
    double m_length = 1;
    double m_depth = 1;
    int m_blackDepth = 1;
    double m_unit = 1;
    QVector<double> m_keyStart, m_keyEnd;
    QVector<double> m_keyStartPx, m_keyEndPx;
    QVector<QRectF> m_keyRects;
    QVector<QRectF> m_exactKeyRects;
    int m_labelPixelSize = -1;
    QVector<CachedKey> m_whiteKeyCache, m_blackKeyCache;
    int m_hoveredKey = -1;
    bool m_mouseDown = false;
    QTimer *m_timer = nullptr;
    int m_keyPixmapRenderCount = 0;
};

} // namespace VltHelper
