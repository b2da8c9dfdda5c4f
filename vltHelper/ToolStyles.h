#pragma once
// The library's proxy styles for tool and symbol buttons. Each has one instance
// that exists from before main to the end of the program; they are built without
// a base style and so act on the program's default style.
#include "ClickSliderStyle.h"

#include <QProxyStyle>

namespace VltHelper {

// The style of every myToolButton: the application style, with any mouse button
// setting a slider at the point (the answer of the click slider's style; it does
// not touch tool buttons).
class myToolButtonStyle : public ClickSliderStyle
{
    Q_OBJECT
public:
    static myToolButtonStyle *instance();
};

// Menus of music symbols: small icons twice as large, never below twice the font
// height of the option and of the widget.
class symbolMenuProxyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static symbolMenuProxyStyle *instance();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

// Push buttons that show a music symbol left of their text: wider by their height.
class SymbolButtonStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static SymbolButtonStyle *instance();

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;
};

} // namespace VltHelper
