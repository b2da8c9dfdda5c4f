#pragma once
// A menu that keeps itself on the screen, also when its content changes size, and
// lets Return press the default button of the panel inside it. The program wraps
// its drop-down panels in it (createWidgetMenu). GUI thread only.
#include <QMenu>

namespace VltHelper {

class QMenuX : public QMenu
{
    Q_OBJECT
public:
    explicit QMenuX(QWidget *parent = nullptr);

public slots:
    // Fits the menu to its content and moves it inside the screen.
    void adaptGeometry();
    // From now on only the first show is fitted.
    void suppressAdaptGeomOnEachVis();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool adaptGeomOnEachVis = true;
    bool adaptGeomOnNextShow = true;
};

} // namespace VltHelper
