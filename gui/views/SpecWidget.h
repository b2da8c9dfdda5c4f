#pragma once
// The spectrum of the recognition view, on its scroll-zoom bars.
// For now it shows its name only; its content comes with its own painter.
// GUI thread only.
#include "ScrollZoomClientWidget.h"

#include <QPointer>

class RecogView;

class SpecWidget : public ScrollZoomClientWidget
{
    Q_OBJECT
public:
    SpecWidget(RecogView *view, ScrollZoomWidget *timeBar, ScrollZoomWidget *frqBar);

    RecogView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RecogView> m_view;
};
