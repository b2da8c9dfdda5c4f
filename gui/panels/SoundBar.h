#pragma once
// The playback tool bar at the bottom of the main window. For now it holds no
// controls. GUI thread only.
#include <QToolBar>

class SoundBar : public QToolBar
{
    Q_OBJECT
public:
    SoundBar();
};
