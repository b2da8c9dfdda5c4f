#pragma once
// A check box that can draw itself as a sliding on/off switch: a rounded track
// with a round knob that slides to the other end in 120 ms when the state
// changes, the text beside it. With `checkbox` true (the default) it is a plain
// QCheckBox; the program's style sheet switches every Switch into switch mode
// and sets its colours through the qproperty- entries.
#include <QBrush>
#include <QCheckBox>

class QPropertyAnimation;

namespace VltHelper {

class Switch : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(bool checkbox READ isCheckbox WRITE setCheckbox)
    Q_PROPERTY(bool showingKnobInTristate READ isShowingKnobInTristate WRITE setShowingKnobInTristate)
    Q_PROPERTY(int offset READ offset WRITE setOffset)
    Q_PROPERTY(int gap READ gap WRITE setGap)
    Q_PROPERTY(QBrush brush READ brush WRITE setBrush)
    Q_PROPERTY(QBrush knobBrush READ knobBrush WRITE setKnobBrush)
    Q_PROPERTY(QBrush brushOff READ brushOff WRITE setBrushOff)

public:
    explicit Switch(QWidget *parent = nullptr);
    Switch(const QString &text, QWidget *parent = nullptr);

    bool isCheckbox() const { return m_checkbox; }
    void setCheckbox(bool checkbox);
    bool isShowingKnobInTristate() const { return m_showingKnobInTristate; }
    void setShowingKnobInTristate(bool show);
    // x of the knob in pixels; the animated value
    int offset() const { return m_offset; }
    void setOffset(int offset);
    // space between track and text
    int gap() const { return m_gap; }
    void setGap(int gap);
    // the track when checked and the knob's outline
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush &brush);
    // the knob when checked (else it is white)
    QBrush knobBrush() const { return m_knobBrush; }
    void setKnobBrush(const QBrush &brush);
    // the track when not checked
    QBrush brushOff() const { return m_brushOff; }
    void setBrushOff(const QBrush &brush);

    int trackWidth() const { return m_trackWidth; }
    int trackHeight() const { return m_trackHeight; }
    // The check state the knob position stands for (0, 1 or 2).
    int shownState() const { return m_shownState; }
    // The knob's x for a check state: 0, the middle, or the far end of the track.
    int knobTarget(int state) const;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void init();
    void animateTo(int state);
    void paintSwitch();
    QRect labelRect() const;

    bool m_checkbox = true;
    bool m_showingKnobInTristate = true;
    int m_shownState = 0;
    int m_offset = 0;
    int m_trackTop = 0;
    int m_trackWidth = 0;
    int m_trackHeight = 0;
    int m_margin = 2;
    int m_gap = 6;
    QBrush m_brush;
    QBrush m_knobBrush;
    QBrush m_brushOff;
    QPropertyAnimation *m_animation = nullptr;
};

} // namespace VltHelper
