#pragma once
// A stacked widget whose size hints and size policy can follow the current page
// instead of the largest one, so that a panel shrinks with a small page.
#include <QStackedWidget>

namespace VltHelper {

class QStackedWidgetX : public QStackedWidget
{
    Q_OBJECT
public:
    explicit QStackedWidgetX(QWidget *parent = nullptr);

    void setSizeFollowsCurrent(bool follows);
    bool sizeFollowsCurrent() const { return m_sizeFollowsCurrent; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void on_currentChanged(int nIndex);

private:
    bool m_sizeFollowsCurrent = false;
};

} // namespace VltHelper
