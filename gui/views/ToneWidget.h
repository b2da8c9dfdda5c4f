#pragma once
// The tone carpet with the recognised tones of the recognition view, on its scroll-zoom bars.
// For now it shows its name only; its content comes with its own painter.
// GUI thread only.
#include "ScrollZoomClientWidget.h"

#include <QPointer>

class RecogView;

class ToneWidget : public ScrollZoomClientWidget
{
    Q_OBJECT
public:
    ToneWidget(RecogView *view, ScrollZoomWidget *timeBar, ScrollZoomWidget *pitchBar);

    RecogView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RecogView> m_view;
};
