/*
 * Answers one style hint itself, so a slider jumps to the clicked point, and passes the others to
 * the base style.
 */
#include "ClickSliderStyle.h"

namespace VltHelper {

int ClickSliderStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                QStyleHintReturn *returnData) const
{
    if (hint == SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace VltHelper
