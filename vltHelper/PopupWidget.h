#pragma once
// Base of the program's popup panels: a press on the panel's own background is
// taken by the panel, so the menu that holds it stays open.
#include <QWidget>

namespace VltHelper {

class PopupWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PopupWidget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace VltHelper
