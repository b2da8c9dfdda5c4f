#pragma once
// A tool button that reports double clicks: the second press of a double click
// emits doubleClicked() instead of pressing the button again, so a double click
// gives one clicked() and one doubleClicked().
#include <QToolButton>

namespace VltHelper {

class DblToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit DblToolButton(QWidget *parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace VltHelper
