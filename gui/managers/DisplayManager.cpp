/*
 * Links the display controls and the current view in both directions. Zoom actions call the view,
 * and signals from the view, like those of the document manager, lead back to the update methods.
 * These hold no values of their own: they work from three cached pointers to the current view, so
 * updateCurrViews has to run before updateActions and updateWidgets whenever the current view may
 * have changed. Changes within a view leave the pointers alone and refresh only what depends on
 * them.
 */
#include "DisplayManager.h"

#include <QAction>
#include <QMenu>

#include "GuiDocManager.h"
#include "IconManager.h"
#include "ToolsGui.h"
#include "WidgetHost.h"
#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "gui/panels/DisplayModeBar.h"
#include "gui/panels/IntensityMenu.h"
#include "gui/panels/ZoomBox.h"
#include "gui/panels/ZoomMenu.h"
#include "gui/views/AbstractView.h"
#include "gui/views/ForschungMenu.h"
#include "gui/views/SoundView.h"
#include "vltHelper/QMenuX.h"
#include "vltHelper/VltToolsGui.h"

namespace {

// Asked for at each use instead of being stored; null without a GUI or a document manager, which
// the callers treat as having no current view.
GuiDocManager *guiDocManager() { return theGui ? theGui->guiDocManager() : nullptr; }

} // namespace

DisplayManager::DisplayManager(QPointer<DisplayManager> *guardedPtr)
{
    if (guardedPtr)
        *guardedPtr = this;
    createWidgets();
    createActions();
    // Views get their connections only through si_viewCreated, so the manager must exist before
    // the first recognition view is created. The three updates below bring the controls to a
    // defined state even when no signal ever comes.
    if (GuiDocManager *docs = guiDocManager()) {
        connect(docs, &GuiDocManager::si_viewCreated, this, &DisplayManager::on_viewCreated);
        connect(docs, &GuiDocManager::si_currViewChanged, this, &DisplayManager::on_currViewChanged);
        connect(docs, &GuiDocManager::si_numSplitAreasChanged, this, &DisplayManager::on_numSplitAreasChanged);
    }
    updateCurrViews();
    updateActions();
    updateWidgets();
}

// The bars belong to their views, the popups and their menus to the holder
// widgets, the actions to the manager.
DisplayManager::~DisplayManager() = default;

// Has to run before createActions, which hands the three menu wrappers to the zoom box, intensity
// and research actions; in the other order these would receive null menus.
void DisplayManager::createWidgets()
{
    QWidget *holder = WidgetHost::create(this);
    m_zoomMenu = new ZoomMenu;
    m_zoomMenuWrapper = VltHelper::createWidgetMenu(m_zoomMenu, holder);
    m_intensityMenu = new IntensityMenu;
    m_intensityMenuWrapper = VltHelper::createWidgetMenu(m_intensityMenu, holder);
    m_forschungMenu = new ForschungMenu;
    m_forschungMenuWrapper = VltHelper::createWidgetMenu(m_forschungMenu, holder);
}

void DisplayManager::createActions()
{
    IconManager *icons = theGui ? theGui->iconManager() : nullptr;
    // Without an icon manager the actions get an empty icon and keep their text.
    auto iconOf = [icons](const char *name) { return icons ? icons->icon(QString::fromLatin1(name)) : QIcon(); };

    auto *zoomOut = new QAction(iconOf("zoomOut"), tr("&Verkleinern"), this);
    zoomOut->setShortcut(QKeySequence(tr("Ctrl+-")));
    zoomOut->setStatusTip(tr("Verkleinern (alle Achsen)"));
    appendShortcutsToToolTip(zoomOut);
    connect(zoomOut, &QAction::triggered, this, &DisplayManager::on_zoomOut);

    auto *zoomIn = new QAction(iconOf("zoomIn"), tr("Verg&rößern"), this);
    zoomIn->setShortcut(QKeySequence(tr("Ctrl++")));
    zoomIn->setStatusTip(tr("Vergrößern (alle Achsen)"));
    appendShortcutsToToolTip(zoomIn);
    connect(zoomIn, &QAction::triggered, this, &DisplayManager::on_zoomIn);

    auto *zoomBox = new ZoomBoxAction(m_zoomMenuWrapper, this);

    auto *intensity = new QAction(iconOf("intensity"), tr("&Intensität"), this);
    intensity->setStatusTip(tr("Intensität (Helligkeit) regeln"));
    intensity->setMenu(m_intensityMenuWrapper);
    appendShortcutsToToolTip(intensity);
    connect(intensity, &QAction::triggered, this, &DisplayManager::on_intensity);

    auto *forschung = new QAction(tr("F"), this);
    forschung->setToolTip(tr("Forschung"));
    forschung->setStatusTip(tr("Forschungs-Einstellungen"));
    forschung->setMenu(m_forschungMenuWrapper);
    appendShortcutsToToolTip(forschung);
    connect(forschung, &QAction::triggered, this, &DisplayManager::on_forschung);

    // The order must match ActionIndex, because the other methods pick actions by that index:
    // zoomOut lands at 0, forschung at 4.
    m_actions = {zoomOut, zoomIn, zoomBox, intensity, forschung};
}

ZoomBoxAction *DisplayManager::zoomBoxAction() const
{
    // Gives null while the list is still empty; updateActions uses the result unchecked and so
    // relies on createActions having run.
    return qobject_cast<ZoomBoxAction *>(m_actions.value(ACT_ZOOM_BOX));
}

DisplayModeBar *DisplayManager::createDisplayModeBar(RecogView *view)
{
    auto *bar = new DisplayModeBar(view, WidgetHost::create(this));
    // A guarded pointer is kept because the bar goes with its view. The entry then turns null but
    // stays in the list, and updateWidgets skips it.
    m_displayModeBars.append(bar);
    return bar;
}

// ---------------------------------------------------------------- slots

// A triggered action runs its slot also while disabled: the zoom steps keep
// to the actions' rule themselves.
void DisplayManager::on_zoomOut()
{
    if (showsContent())
        m_currRecogView->zoomAllAxesBy(1.0 / ZOOM_STEP);
}

void DisplayManager::on_zoomIn()
{
    if (showsContent())
        m_currRecogView->zoomAllAxesBy(ZOOM_STEP);
}

void DisplayManager::on_intensity() { VltHelper::showActionMenu(m_actions[ACT_INTENSITY]); }

void DisplayManager::on_forschung() { VltHelper::showActionMenu(m_actions[ACT_FORSCHUNG]); }

void DisplayManager::on_viewCreated(AbstractView *pView)
{
    // Other kinds of view need no connections here; they still reach the controls when they become
    // current.
    auto *view = qobject_cast<RecogView *>(pView);
    if (!view)
        return;
    // Connected for every recognition view, current or not. A signal from one in the background
    // merely makes the controls read the current view again. Qt drops the connections when the
    // view is destroyed.
    connect(view, &RecogView::si_displayModeChanged, this, &DisplayManager::on_displayModeChanged);
    connect(view, &RecogView::si_zoomChanged, this, &DisplayManager::on_zoomChanged);
    connect(view, &RecogView::si_intensityChanged, this, &DisplayManager::on_intensityChanged);
    connect(view, &RecogView::si_viewSettingsChanged, this, &DisplayManager::on_viewSettingsChanged);
    connect(view, &RecogView::si_forschSettingsChanged, this, &DisplayManager::on_forschSettingsChanged);
}

void DisplayManager::on_currViewChanged()
{
    updateCurrViews();
    updateActions();
    updateWidgets();
}

// The number of panes plays no part in what updateActions reads, so the actions are left alone.
void DisplayManager::on_numSplitAreasChanged() { updateWidgets(); }

void DisplayManager::on_displayModeChanged()
{
    updateActions();
    updateWidgets();
}

void DisplayManager::on_zoomChanged()
{
    // Needed although a zoom change enables or disables nothing: the zoom box is an action and
    // takes its state from the view in updateActions.
    updateActions();
    updateWidgets();
}

void DisplayManager::on_intensityChanged() { updateWidgets(); }

void DisplayManager::on_viewSettingsChanged() { updateWidgets(); }

void DisplayManager::on_forschSettingsChanged() { updateWidgets(); }

void DisplayManager::updateCurrViews()
{
    GuiDocManager *docs = guiDocManager();
    m_currView = docs ? docs->currView() : nullptr;
    // The casts give null when there is no current view or it is of another kind, so the users of
    // these pointers test them instead of asking for a type.
    m_currRecogView = qobject_cast<RecogView *>(m_currView);
    m_currSoundView = qobject_cast<SoundView *>(m_currView);
}

bool DisplayManager::showsContent() const
{
    return m_currRecogView && m_currRecogView->displayMode() != RecogView::ModeVoices;
}

void DisplayManager::updateActions()
{
    // In ModeVoices content is false: both zoom actions and intensity go off, while the research
    // action stays enabled, since it needs only a recognition view. Whether it is visible depends
    // on the program-wide research setting, not on the view.
    const bool content = showsContent();
    m_actions[ACT_ZOOM_OUT]->setEnabled(content);
    m_actions[ACT_ZOOM_IN]->setEnabled(content);
    zoomBoxAction()->updateFromView(m_currView);
    m_actions[ACT_INTENSITY]->setEnabled(content);
    m_actions[ACT_FORSCHUNG]->setVisible(App::isForschung());
    m_actions[ACT_FORSCHUNG]->setEnabled(m_currRecogView != nullptr);
}

void DisplayManager::updateWidgets()
{
    m_zoomMenu->updateFromView(m_currView);
    m_intensityMenu->updateFromView(m_currView);
    m_forschungMenu->updateFromView(m_currView);
    // qAsConst keeps the loop from detaching, and so copying, the implicitly shared vector.
    for (const QPointer<DisplayModeBar> &bar : qAsConst(m_displayModeBars))
        if (bar)
            bar->updateFromCurrView();
}
