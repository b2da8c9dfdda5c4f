#pragma once
// The painter's scope guards under the helper library's names: the library paints
// with the foundation's guards, so both layers restore painter state alike.
#include "ToolsPaint.h"

namespace VltHelper {

using PainterPenSaver = ::PainterPenSaver;
using PainterBrushSaver = ::PainterBrushSaver;
using PainterFontSaver = ::PainterFontSaver;
using PainterOpacitySaver = ::PainterOpacitySaver;
using PainterAntialiasSaver = ::PainterAntialiasSaver;

} // namespace VltHelper
