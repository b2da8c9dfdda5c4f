#pragma once
// The beat strip with its marks of the recognition view, on its scroll-zoom bars.
// For now it shows its name only; its content comes with its own painter.
// GUI thread only.
#include "ScrollZoomClientWidget.h"

#include <QPointer>

class RecogView;

class BeatWidget : public ScrollZoomClientWidget
{
    Q_OBJECT
public:
    BeatWidget(RecogView *view, ScrollZoomWidget *timeBar);

    RecogView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RecogView> m_view;
};
