#pragma once
// A widget that shows one icon centred, with an optional background colour and a
// hover mark. GUI thread only.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace VltHelper {

class IconLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(QColor backgrColor READ backgrColor WRITE setBackgrColor)
    Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor)
public:
    explicit IconLabel(QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);
    // Also the size hint; at least 1 x 1.
    QSize iconSize() const { return m_iconSize; }
    void setIconSize(const QSize &size);
    // Invalid: no background.
    QColor backgrColor() const { return m_backgrColor; }
    void setBackgrColor(const QColor &colour);
    // Invalid: no hover mark.
    QColor hoverColor() const { return m_hoverColor; }
    void setHoverColor(const QColor &colour);
    // The hover mark as an ellipse instead of a rectangle.
    void setRoundHover(bool round);
    bool roundHover() const { return m_roundHover; }
    // The icon as shown: rendered at iconSize, disabled while the widget is.
    QPixmap pixmap() const { return m_pixmap; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void renderPixmap();

    QIcon m_icon;
    QSize m_iconSize;
    QColor m_backgrColor;
    QColor m_hoverColor;
    bool m_roundHover = false;
    QPixmap m_pixmap;
    bool m_hovered = false;
};

} // namespace VltHelper
