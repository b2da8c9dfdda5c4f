#include "ToolStyles.h"

#include <QStyleOption>
#include <QWidget>

#include <algorithm>

// Static libraries leave out units that nothing references; the library's users
// are told to keep this one (see the library's CMakeLists.txt), so the instances
// exist before main in every program, as the tool buttons expect.
extern "C" {
int marisco_vltHelper_toolStylesAnchor = 0;
}

namespace {

// Built before main, destroyed after it in reverse order. No base style: each
// makes its own instance of the default style when first asked.
VltHelper::symbolMenuProxyStyle theSymbolMenuProxyStyle;
VltHelper::myToolButtonStyle theToolButtonStyle;
VltHelper::SymbolButtonStyle theSymbolButtonStyle;

} // namespace

namespace VltHelper {

myToolButtonStyle *myToolButtonStyle::instance()
{
    return &theToolButtonStyle;
}

symbolMenuProxyStyle *symbolMenuProxyStyle::instance()
{
    return &theSymbolMenuProxyStyle;
}

SymbolButtonStyle *SymbolButtonStyle::instance()
{
    return &theSymbolButtonStyle;
}

int symbolMenuProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric != PM_SmallIconSize)
        return base;
    int size = 2 * base;
    if (option)
        size = std::max(size, 2 * option->fontMetrics.height());
    if (widget)
        size = std::max(size, 2 * widget->fontMetrics().height());
    return size;
}

QSize SymbolButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                          const QSize &contentsSize, const QWidget *widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (type == CT_PushButton)
        size.rwidth() += size.height();
    return size;
}

} // namespace VltHelper
