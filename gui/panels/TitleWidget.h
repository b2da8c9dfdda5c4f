#pragma once
// The thin title bar above a pane of the recognition view: a centred title
// with its help field, a tool bar at the left and one at the right for the
// pane's actions (each hidden until it gets an action), and an optional drag
// zone along the top edge through which the pane border can be moved.
//
// GUI thread only.
#include <QFrame>

class HelpField;
class QLabel;
class QToolBar;
class QAction;

class TitleWidget : public QFrame
{
    Q_OBJECT
public:
    explicit TitleWidget(QWidget *parent = nullptr);

    // Into the right tool bar (right true) or the left one; that bar is shown.
    void addAction(QAction *action, bool right);
    void setText(const QString &text);
    QString text() const;
    // An empty text hides the help field.
    void setHelpText(const QString &text);
    QString helpText() const;

    // The drag zone along the top edge; off unless switched on.
    void setSplitDrag(bool on) { m_splitDrag = on; }
    bool splitDrag() const { return m_splitDrag; }
    int dragZoneHeight() const { return m_dragZoneHeight; }

    QLabel *titleLabel() const { return m_label; }
    HelpField *helpField() const { return m_helpField; }
    QToolBar *leftToolBar() const { return m_leftBar; }
    QToolBar *rightToolBar() const { return m_rightBar; }

signals:
    void si_splitStart();
    // The total offset since the press, not the step.
    void si_splitMove(int dy);
    void si_splitEnd();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_dragZoneHeight = 6;
    QLabel *m_label = nullptr;
    HelpField *m_helpField = nullptr;
    QToolBar *m_leftBar = nullptr;
    QToolBar *m_rightBar = nullptr;
    bool m_splitDrag = false;
    bool m_dragging = false;
    int m_pressY = 0;
};
