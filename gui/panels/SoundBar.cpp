/*
 * Constructs a plain tool bar with Qt's defaults, without title or parent.
 */
#include "gui/panels/SoundBar.h"

SoundBar::SoundBar() = default;
