#pragma once
// The base of the analysis views that scroll and zoom: a widget bound to up to
// two scroll-zoom bars, one for x and one for y. It turns each bar's window
// into pixel geometry (how far the content is scrolled, how long it is), turns
// bar changes into cheap scrolls or full repaints, forwards the wheel to the
// bars, feeds its size back to the bars and scrolls by itself while a drag
// leaves the widget. An axis without a bar is unscrolled, as long as the widget.
//
// GUI thread only.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QTimer;
class ScrollZoomWidget;

class ScrollZoomClientWidget : public QWidget
{
    Q_OBJECT
    // What the shared getScrollPos reads of these widgets.
    Q_PROPERTY(int scrollPosX READ scrollPosX)
    Q_PROPERTY(int scrollPosY READ scrollPosY)

public:
    // Where the auto-scroll reads the cursor, the held buttons and the held
    // modifiers; by default the window system's. Tests put their own here.
    struct AutoScrollInput
    {
        QPoint (*cursorPos)() = nullptr;
        Qt::MouseButtons (*mouseButtons)() = nullptr;
        Qt::KeyboardModifiers (*keyboardModifiers)() = nullptr;
    };

    ScrollZoomClientWidget(ScrollZoomWidget *xBar, ScrollZoomWidget *yBar, QWidget *parent = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());
    ~ScrollZoomClientWidget() override;

    // Null when none was given or the bar is gone.
    ScrollZoomWidget *xBar() const;
    ScrollZoomWidget *yBar() const;

    // Where content lies in widget coordinates.
    QRect contentRect() const;
    QPoint scrollPos() const { return QPoint(m_xOffset, m_yOffset); }
    int scrollPosX() const { return m_xOffset; }
    int scrollPosY() const { return m_yOffset; }

    int xOffset() const { return m_xOffset; }
    int xEnd() const { return m_xEnd; }
    int xContentLen() const { return m_xContentLen; }
    int yOffset() const { return m_yOffset; }
    int yEnd() const { return m_yEnd; }
    int yContentLen() const { return m_yContentLen; }

    void setAutoScroll(int margin, double speed);
    // The widget that gets the synthetic mouse moves; none means this one.
    void setAutoScrollWidget(QWidget *widget);
    void setAutoScrollButtons(Qt::MouseButtons buttons);
    bool isAutoScrolling() const;
    void setAutoScrollInput(const AutoScrollInput &input);

    // The pixel geometry changed. By default a pure scroll moves the widget's
    // pixels by (-dx, -dy) and anything else repaints.
    virtual void scrolled(bool bScrollOnly, int dx, int dy);
    // Zooms both bars by their wheel zoom base to the power, by one factor that
    // both bars allow; false when no bar takes part.
    virtual bool zoomBy(double dPower);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void on_xScrZUpdate();
    void on_yScrZUpdate();
    void on_autoScrollTimer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void calcGeometry(ScrollZoomWidget *bar, int size, int &offset, int &end, int &contentLen) const;
    void calcXGeometry();
    void calcYGeometry();
    int autoScrollStep(int pos, int size) const;
    QPoint cursorPos() const;
    Qt::MouseButtons mouseButtons() const;
    Qt::KeyboardModifiers keyboardModifiers() const;

    QPointer<ScrollZoomWidget> m_xBar;
    QPointer<ScrollZoomWidget> m_yBar;
    int m_xOffset = 0;
    int m_xEnd = 1;
    int m_xContentLen = 1;
    int m_yOffset = 0;
    int m_yEnd = 1;
    int m_yContentLen = 1;
    Qt::MouseButtons m_autoScrollButtons = Qt::NoButton;
    int m_autoScrollMargin = 10;
    double m_autoScrollSpeed = 0.5;
    QPointer<QWidget> m_autoScrollTarget;
    QTimer *m_autoScrollTimer = nullptr;
    Qt::KeyboardModifiers m_autoScrollModifiers = Qt::NoModifier;
    AutoScrollInput m_input;
};
