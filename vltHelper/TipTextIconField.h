#pragma once
// A framed text with an icon that shows a tip text on hover or click. GUI thread
// only.
#include <QColor>
#include <QFrame>

class QLabel;

namespace VltHelper {

class IconLabel;

class TipTextIconField : public QFrame
{
    Q_OBJECT
public:
    explicit TipTextIconField(QWidget *parent = nullptr);

    // The text label is shown exactly when the text is not empty.
    void setText(const QString &text);
    QString text() const;
    // The icon label is shown exactly when the icon is not null.
    void setIcon(const QIcon &icon);
    // Rich text allowed.
    void setTipText(const QString &text);
    QString tipText() const { return m_tipText; }
    QLabel *textLabel() const { return m_textLabel; }
    IconLabel *iconLabel() const { return m_iconLabel; }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_textLabel;
    IconLabel *m_iconLabel;
    QString m_tipText;
    QColor m_hoverColor{0, 0, 0, 30};
    bool m_hovered = false;
};

} // namespace VltHelper
