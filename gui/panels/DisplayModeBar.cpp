/*
 * Compares the bar's own view with the document manager's current one, once at construction and
 * again at each updateFromCurrView().
 */
#include "DisplayModeBar.h"

#include "GuiDocManager.h"
#include "ToolsGui.h"
#include "gui/app/Gui.h"
#include "gui/views/RecogView.h"

DisplayModeBar::DisplayModeBar(RecogView *view, QWidget *parent)
    : QToolBar(parent), m_view(view), m_firstParent(parent)
{
    setObjectName(QStringLiteral("DisplayModeBar"));
    updateFromCurrView();
}

void DisplayModeBar::updateFromCurrView()
{
    ++m_updateCount;
    GuiDocManager *docs = theGui ? theGui->guiDocManager() : nullptr;
    // Null without theGui, a manager or a recognition view; a bar that has a view is then marked
    // inactive.
    m_currView = qobject_cast<RecogView *>(docs ? docs->currView() : nullptr);
    setPropertyRepolish(this, "inactive", m_view != m_currView, true);
}
