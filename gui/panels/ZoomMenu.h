#pragma once
// The zoom popup of the current view, shown from the zoom box. For now it
// only follows the view: it is disabled without a recognition view or when no
// axis of the view is visible. The total-zoom buttons and the axis sliders
// join with the workspace panels. It counts its updates.
//
// GUI thread only.
#include <QPointer>

#include "vltHelper/PopupWidget.h"

class AbstractView;
class RecogView;

class ZoomMenu : public VltHelper::PopupWidget
{
    Q_OBJECT
public:
    explicit ZoomMenu(QWidget *parent = nullptr);

    void updateFromView(QObject *view);
    AbstractView *view() const { return m_view; }
    int updateCount() const { return m_updateCount; }

private:
    QPointer<AbstractView> m_view;
    QPointer<RecogView> m_recogView;
    int m_updateCount = 0;
};
