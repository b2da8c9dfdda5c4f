#pragma once
// The banner above the guided work area: the product name and the window
// buttons (minimise, maximise, full screen) that act on the main window. For
// now without the program icon and the maker's logo. GUI thread only.
#include <QWidget>

class BannerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BannerWidget(QWidget *parent = nullptr);
};
