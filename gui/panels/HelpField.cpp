#include "HelpField.h"

#include "IconManager.h"

HelpField::HelpField(QWidget *parent, bool visible) : VltHelper::TipHelpField(parent, visible)
{
    // The icon manager is the shared code's icon provider while it lives.
    if (auto *icons = dynamic_cast<IconManager *>(includeIconProvider())) {
        const QIcon icon = icons->icon(QStringLiteral("helpField"));
        if (!icon.isNull())
            setTipIcon(icon);
    }
    setMinimumSize(16, 16);
}
