#pragma once
// The scroll bar and zoom control of one axis of an analysis view. It holds the
// axis' total range and the visible window of it (x1..x2, in axis units; both
// run in the direction of the total range, which may be descending), draws the
// window as a bar in a strip that stands for the total range, and lets the user
// move the bar (scroll), drag its ends (zoom), page by clicking beside it and
// scroll or zoom with the wheel. Every change of the window emits si_update.
// The zoom is in content pixels per axis unit: viewPixLen / |x2 - x1|.
//
// GUI thread only.
#include "CPixelScale.h"

#include <QColor>
#include <QEasingCurve>
#include <QWidget>

class QPixmap;
class QPropertyAnimation;

class ScrollZoomWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double x1 READ x1 WRITE setX1)
    Q_PROPERTY(QColor backgrCol READ backgrCol WRITE setBackgrCol)
    Q_PROPERTY(QColor barNormalCol READ barNormalCol WRITE setBarNormalCol)
    Q_PROPERTY(QColor barUnderZoomCol READ barUnderZoomCol WRITE setBarUnderZoomCol)
    Q_PROPERTY(QColor areaBorderCol READ areaBorderCol WRITE setAreaBorderCol)
    Q_PROPERTY(QColor areaNormalCol READ areaNormalCol WRITE setAreaNormalCol)
    Q_PROPERTY(QColor areaHoverCol READ areaHoverCol WRITE setAreaHoverCol)
    Q_PROPERTY(QColor markBorderCol READ markBorderCol WRITE setMarkBorderCol)
    Q_PROPERTY(QColor funnel0Col READ funnel0Col WRITE setFunnel0Col)
    Q_PROPERTY(QColor funnel1Col READ funnel1Col WRITE setFunnel1Col)
    Q_PROPERTY(QColor arrowCol READ arrowCol WRITE setArrowCol)
    Q_PROPERTY(QColor line0Col READ line0Col WRITE setLine0Col)
    Q_PROPERTY(QColor line1Col READ line1Col WRITE setLine1Col)

public:
    // How a window is fitted to the limits: which of its points stays.
    enum KeepMode
    {
        KeepStart = 0,
        KeepEnd = 1,
        KeepCentre = 2,
    };
    // What a window longer than the total range does (underZoom 0 forbids it).
    enum UnderZoom
    {
        UnderZoomNone = 0,
        UnderZoomAlignStart = 1,
        UnderZoomAlignEnd = 2,
        UnderZoomCentre = 3,
    };
    // The part of the bar under the mouse.
    enum HoverPart
    {
        PartNone = -1,
        PartBody = 0,
        PartStartBorder = 1,
        PartEndBorder = 2,
    };

    explicit ScrollZoomWidget(QWidget *parent = nullptr);
    ~ScrollZoomWidget() override;

    int orientation() const { return m_orientation; }
    void setOrientation(int orientation);

    // Equal ends are fatal. A changed range normalises the window with the mode
    // and always emits si_update.
    void setTotalX(double x0, double x1, int mode);
    double totalStart() const { return m_totalStart; }
    double totalEnd() const { return m_totalEnd; }

    int underZoom() const { return m_underZoom; }
    void setUnderZoom(int mode);

    // A value not above 0 is fatal; emits only when the window changed.
    void setMaxZoomF(double value, int mode);
    double maxZoomF() const { return m_maxZoomF; }
    double minZoomF() const { return m_minZoomF; }

    // Values <= 0 switch wheel scrolling off (0).
    void setWheelScrollStep(double step);
    double wheelScrollStep() const { return m_wheelScrollStep; }
    // Values <= 1 switch wheel zooming off (1).
    void setWheelZoomBase(double base);
    double wheelZoomBase() const { return m_wheelZoomBase; }

    double pageStep() const { return m_pageStep; }
    void setPageStep(double step) { m_pageStep = step; }

    // The length of the content view along the axis, as the bound content
    // widget last set it.
    int viewPixLen() const { return m_viewPixLen; }
    // A content widget resized: the zoom stays; the window keeps its start
    // (KeepStart) or its centre (KeepCentre) and gets the new length; lays out,
    // repaints and emits si_update. A length below 1 counts as 1.
    void setViewPixLen(int len, int mode);

    double x1() const { return m_x1; }
    double x2() const { return m_x2; }
    // The window starts at the value with its length kept; emits when it changed.
    // A value that is not a number leaves the window as it is.
    void setX1(double x1);
    // The window from x1 with the length viewPixLen / |zoomF| in the direction of
    // the total range (to totalEnd for zoomF 0); emits when it changed.
    void setX1ZoomF(double x1, double zoomF);
    // |zoomF| limited to minZoomF..maxZoomF; the window keeps its centre.
    void setZoomF(double zoomF);
    double zoomF() const;

    // Scrolls x1 to the target (limited to the total range less the window)
    // with a property animation; a step of at most one content pixel is set at
    // once. Nothing while the window reaches beyond the total range.
    void animateX1(double target, double seconds, const QEasingCurve &curve);
    bool isAnimating() const;
    void stopAnimation();

    // The zoom limited as the window would limit it.
    double clampPpu(double zoomF) const;
    // The factor by which the zoom can really be multiplied.
    double clampZoomMul(double factor) const;
    // Where x1 must go so that a..b (plus marginPix content pixels on each side)
    // is visible, starting from the current window or, with fromGiven, from a
    // window of the current length at the given x1; false when no scroll is
    // needed or the range lies outside the total range.
    bool calcX1ToShow(double a, double b, double &x1, bool fromGiven, int marginPix) const;

    // Pixel geometry of a content widget along this axis: the scroll offset of
    // the view's edge in the content, offset + viewPixLen, and the content's
    // length (at least the view while the window lies inside the total range,
    // at most the view while it reaches beyond it).
    void getPixGeometry(int &offset, int &end, int &contentLen) const;
    // The pixels of the view that content covers.
    void getContentPix(int &from, int &to) const;

    // Program-clock seconds of the last scroll or zoom by the user; "now" while
    // a drag runs.
    double getLastUserTime();
    void touchUserTime();

    // Asks for a new overview picture (si_getBackgrPixmap).
    void forceNewBackground();

    // Whether the window reaches beyond the total range at either end.
    bool reachesBeyondTotal() const;

    // Drawn geometry, for the content widgets and tests.
    int barPixLen() const { return m_barPixLen; }
    int barStartPix() const { return m_barStartPix; }
    int barEndPix() const { return m_barEndPix; }
    int hoverPart() const { return m_hoverPart; }
    bool isDragging() const { return m_dragging; }
    int thickness() const { return m_thickness; }
    int margin() const { return m_margin; }
    const CPixelScale &pixScale() const { return m_pixScale; }

    QColor backgrCol() const { return m_backgrCol; }
    QColor barNormalCol() const { return m_barNormalCol; }
    QColor barUnderZoomCol() const { return m_barUnderZoomCol; }
    QColor areaBorderCol() const { return m_areaBorderCol; }
    QColor areaNormalCol() const { return m_areaNormalCol; }
    QColor areaHoverCol() const { return m_areaHoverCol; }
    QColor markBorderCol() const { return m_markBorderCol; }
    QColor funnel0Col() const { return m_funnel0Col; }
    QColor funnel1Col() const { return m_funnel1Col; }
    QColor arrowCol() const { return m_arrowCol; }
    QColor line0Col() const { return m_line0Col; }
    QColor line1Col() const { return m_line1Col; }
    void setBackgrCol(const QColor &c);
    void setBarNormalCol(const QColor &c);
    void setBarUnderZoomCol(const QColor &c);
    void setAreaBorderCol(const QColor &c);
    void setAreaNormalCol(const QColor &c);
    void setAreaHoverCol(const QColor &c);
    void setMarkBorderCol(const QColor &c);
    void setFunnel0Col(const QColor &c);
    void setFunnel1Col(const QColor &c);
    void setArrowCol(const QColor &c);
    void setLine0Col(const QColor &c);
    void setLine1Col(const QColor &c);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void si_update();
    // Asks for an overview picture b pixels long; a receiver hands over a
    // picture that the bar then owns.
    void si_getBackgrPixmap(int b, QPixmap *&pPixmap);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // +1 for an ascending total range, -1 for a descending one.
    double dir() const { return m_totalEnd > m_totalStart ? 1.0 : -1.0; }
    // Fits a window to the zoom limits and the total range.
    void normalizeWindow(double &x1, double &x2, int mode) const;
    // Takes a new window: normalises it, and when it differs from the current one
    // lays out, repaints and emits si_update. True when it changed.
    bool applyWindow(double x1, double x2, int mode);
    void recalcBar();
    void updateHover(int pos);
    int posAlongAxis(const QPoint &p) const;
    int crossSize() const;
    void setColour(QColor &member, const QColor &c);

    int m_margin = 3;
    int m_defaultThickness = 25;
    int m_minBarLen = 15;
    int m_underZoom = UnderZoomNone;
    double m_totalStart = 0.0;
    double m_totalEnd = 300.0;
    int m_viewPixLen = 100;
    double m_minZoomF = 1e-6;
    double m_maxZoomF = 1000.0;
    double m_x1 = 0.0;
    double m_x2 = 300.0;
    double m_pageStep = 0.9;
    double m_wheelScrollStep = 0.0;
    double m_wheelZoomBase = 1.0;
    double m_lastUserTime = 0.0;
    int m_orientation = Qt::Horizontal;
    int m_thickness = 25;
    QPixmap *m_backgrPixmap = nullptr;
    double m_overhangStart = 0.0;
    double m_overhangEnd = 0.0;
    QColor m_backgrCol = Qt::transparent;
    QColor m_barNormalCol = Qt::transparent;
    QColor m_barUnderZoomCol = QColor(0, 0, 0, 50);
    QColor m_areaBorderCol = QColor(0, 0, 0, 128);
    QColor m_areaNormalCol = QColor(0, 0, 255, 50);
    QColor m_areaHoverCol = QColor(0, 128, 255, 50);
    QColor m_markBorderCol = QColor(0, 0, 0, 64);
    QColor m_funnel0Col = QColor(230, 230, 230, 230);
    QColor m_funnel1Col = QColor(0, 0, 255, 100);
    QColor m_arrowCol = QColor(0, 0, 255, 200);
    QColor m_line0Col = Qt::transparent;
    QColor m_line1Col = Qt::transparent;
    int m_barPixLen = 2;
    CPixelScale m_pixScale;
    int m_barStartPix = 0;
    int m_barEndPix = 1;
    double m_pixPerUnit = 1.0;
    bool m_mouseInside = false;
    int m_hoverPart = PartNone;
    bool m_dragging = false;
    int m_pressPos = 0;
    double m_pressX1 = 0.0;
    double m_pressX2 = 0.0;
    QPropertyAnimation *m_animation = nullptr;
};
