#pragma once
// The score of the recognition view, on its scroll-zoom bars.
// For now it shows its name only; its content comes with its own painter.
// GUI thread only.
#include "ScrollZoomClientWidget.h"

#include <QPointer>

class RecogView;

class ScoreWidget : public ScrollZoomClientWidget
{
    Q_OBJECT
public:
    ScoreWidget(RecogView *view, ScrollZoomWidget *timeBar, ScrollZoomWidget *scoreBar);

    RecogView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RecogView> m_view;
};
