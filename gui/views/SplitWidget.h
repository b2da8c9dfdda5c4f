#pragma once
// The bar between the tone area and the score of the recognition view: 5
// pixels high, shaded while the mouse is over it; a left-button drag announces
// the vertical offset since the press. GUI thread only.
#include <QFrame>

class SplitWidget : public QFrame
{
    Q_OBJECT
public:
    explicit SplitWidget(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }

signals:
    void si_splitStart();
    // Global y now minus global y at the press.
    void si_splitMove(int dy);
    void si_splitEnd();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_hovered = false;
    bool m_dragging = false;
    int m_pressY = 0;
};
