#pragma once
// The display-mode tool bar of one recognition view, made for it by the
// display manager and placed above its content. For now it only follows the
// current view: it is marked "inactive" while its view is not the current
// one, so that the current pane shows at a glance. The mode buttons join with
// the workspace panels. It counts its updates, so that the display manager's
// bookkeeping can be checked.
//
// GUI thread only.
#include <QPointer>
#include <QToolBar>

class RecogView;

class DisplayModeBar : public QToolBar
{
    Q_OBJECT
public:
    DisplayModeBar(RecogView *view, QWidget *parent);

    // The view that owns the bar.
    RecogView *view() const { return m_view; }
    // The current view as last read, when it is a recognition view.
    RecogView *currView() const { return m_currView; }
    // The parent the bar was created with.
    QWidget *firstParent() const { return m_firstParent; }
    int updateCount() const { return m_updateCount; }

    // Reads the GUI document manager's current view and marks the bar.
    void updateFromCurrView();

private:
    QPointer<RecogView> m_view;
    QPointer<RecogView> m_currView;
    QPointer<QWidget> m_firstParent;
    int m_updateCount = 0;
};
