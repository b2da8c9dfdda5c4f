#pragma once
// The start side bar beside the guided work area. For now an empty panel that
// keeps its place in the main window. GUI thread only.
#include <QWidget>

class StartSideBar : public QWidget
{
    Q_OBJECT
public:
    explicit StartSideBar(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(240, 480); }
};
