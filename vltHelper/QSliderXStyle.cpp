/*
 * Answers the two style hints that decide which mouse buttons jump to the clicked point and which
 * move by a page. Modes 1 and 2 give all three buttons to one hint and none to the other; any
 * other mode leaves both to the base style.
 */
#include "QSliderXStyle.h"

#include "QSliderX.h"

namespace VltHelper {

namespace {
const int kAnyMouseButton = Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;
}

QSliderXStyle::QSliderXStyle(QSliderX *slider) : slider(slider) {}

int QSliderXStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    const auto *x = qobject_cast<const QSliderX *>(slider.data());
    const int mode = x ? x->clickMode() : 0;
    if (hint == SH_Slider_AbsoluteSetButtons && (mode == 1 || mode == 2))
        return mode == 1 ? kAnyMouseButton : 0;
    if (hint == SH_Slider_PageSetButtons && (mode == 1 || mode == 2))
        return mode == 2 ? kAnyMouseButton : 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace VltHelper
