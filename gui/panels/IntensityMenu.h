#pragma once
// The intensity popup of the current view. For now it only follows the view:
// it is disabled without a recognition view and in the voice mode, where
// nothing is drawn. The three intensity sliders join with the workspace
// panels. It counts its updates.
//
// GUI thread only.
#include <QPointer>

#include "vltHelper/PopupWidget.h"

class RecogView;

class IntensityMenu : public VltHelper::PopupWidget
{
    Q_OBJECT
public:
    explicit IntensityMenu(QWidget *parent = nullptr);

    void updateFromView(QObject *view);
    RecogView *view() const { return m_view; }
    int updateCount() const { return m_updateCount; }

private:
    QPointer<RecogView> m_view;
    int m_updateCount = 0;
};
