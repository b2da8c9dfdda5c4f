#include "ForschungMenu.h"

#include "RecogView.h"

ForschungMenu::ForschungMenu(QWidget *parent) : VltHelper::PopupWidget(parent)
{
    setObjectName(QStringLiteral("ForschungMenu"));
    updateFromView(nullptr);
}

void ForschungMenu::updateFromView(QObject *view)
{
    ++m_updateCount;
    // The view is kept only when it is a recognition view.
    if (auto *recog = qobject_cast<RecogView *>(view))
        m_view = recog;
    setEnabled(qobject_cast<RecogView *>(view) != nullptr);
}
