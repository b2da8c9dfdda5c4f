#pragma once
// The research popup: in research mode it switches the research layers of
// the current recognition view. For now it only follows the view: disabled
// unless the view is a recognition view. Its controls join with the research
// tools. It counts its updates.
//
// GUI thread only.
#include <QPointer>

#include "vltHelper/PopupWidget.h"

class RecogView;

class ForschungMenu : public VltHelper::PopupWidget
{
    Q_OBJECT
public:
    explicit ForschungMenu(QWidget *parent = nullptr);

    void updateFromView(QObject *view);
    RecogView *view() const { return m_view; }
    int updateCount() const { return m_updateCount; }

private:
    QPointer<RecogView> m_view;
    int m_updateCount = 0;
};
