#pragma once
// The frequency scale beside the spectrum of the recognition view, on its scroll-zoom bars.
// For now it shows its name only; its content comes with its own painter.
// GUI thread only.
#include "ScrollZoomClientWidget.h"

#include <QPointer>

class RecogView;

class SpecScaleWidget : public ScrollZoomClientWidget
{
    Q_OBJECT
public:
    SpecScaleWidget(RecogView *view, ScrollZoomWidget *frqBar);

    RecogView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RecogView> m_view;
};
