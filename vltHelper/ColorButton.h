#pragma once
// A button that shows and holds a colour. The drop-down colour page is not built
// here; the button has what the data binding needs: its colour, a setter and the
// change signal. GUI thread only.
#include <QColor>
#include <QToolButton>

namespace VltHelper {

class ColorButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }

public slots:
    // Nothing for an equal colour; otherwise repaints the swatch and emits colorChanged.
    void setColor(const QColor &col);

signals:
    void colorChanged(QColor col);

private:
    void updateIcon();

    QColor m_color{Qt::black};
};

} // namespace VltHelper
