#pragma once
// The volume slider's proxy style: any mouse button sets the value at the point.
#include <QProxyStyle>

namespace VltHelper {

class ClickSliderStyle : public QProxyStyle
{
    Q_OBJECT
public:
    ClickSliderStyle() = default;

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

} // namespace VltHelper
