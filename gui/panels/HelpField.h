#pragma once
// The program's small help icon of the forms: a tip field that shows the icon
// "helpField" of the running icon manager (the style's question mark when
// there is none) and shows itself exactly while its help text is not empty.
// Forms give it a minimum size of 16 x 16. GUI thread only.
#include "vltHelper/TipHelpField.h"

class HelpField : public VltHelper::TipHelpField
{
    Q_OBJECT
public:
    explicit HelpField(QWidget *parent = nullptr, bool visible = false);
};
