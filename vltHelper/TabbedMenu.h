#pragma once
// The menu of a drop-down button panel; it closes when the program loses the
// activation, so a panel never stays open over another application.
#include <QMenu>

namespace VltHelper {

class TabbedMenu : public QMenu
{
    Q_OBJECT

public:
    explicit TabbedMenu(QWidget *parent = nullptr);

public slots:
    void onApplicationStateChanged(Qt::ApplicationState st);
};

} // namespace VltHelper
