#pragma once
// The proxy style every QSliderX installs: it answers the slider's click mode.
#include <QPointer>
#include <QProxyStyle>

namespace VltHelper {

class QSliderX;

class QSliderXStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit QSliderXStyle(QSliderX *slider);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

private:
    // Read through qobject_cast: the style is still asked while the slider's
    // QWidget part tears down, when the object is no QSliderX any more.
    QPointer<QObject> slider;
};

} // namespace VltHelper
