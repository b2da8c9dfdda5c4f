#pragma once
// Keeps the display controls in step with the current view of the GUI
// document manager: five actions (zoom out, zoom in, the zoom box, intensity,
// research settings), the zoom, intensity and research popups wrapped in
// menus, and the display-mode tool bar of every recognition view, which it
// makes on the view's request. Whenever the current view, a view's display
// mode, zoom, intensities or settings, or the number of panes change, the
// actions and popups read the current view again and every bar that still
// exists updates itself.
//
// No menu or tool bar of the program shows the actions yet; their shortcuts
// then do nothing.
//
// GUI thread only.
#include <QObject>
#include <QPointer>
#include <QVector>

#include "gui/panels/DisplayModeBar.h"
#include "gui/views/RecogView.h"
#include "gui/views/SoundView.h"

class AbstractView;
class ForschungMenu;
class IntensityMenu;
class QAction;
class QMenu;
class ZoomBoxAction;
class ZoomMenu;

class DisplayManager : public QObject
{
    Q_OBJECT
public:
    enum ActionIndex
    {
        ACT_ZOOM_OUT = 0,
        ACT_ZOOM_IN = 1,
        ACT_ZOOM_BOX = 2,
        ACT_INTENSITY = 3,
        ACT_FORSCHUNG = 4,
        NUM_ACTIONS = 5,
    };
    // One zoom step of the zoom actions.
    static constexpr double ZOOM_STEP = 1.05;

    // Enters itself into the guarded pointer first, so that code run during
    // construction reaches it through the Gui.
    explicit DisplayManager(QPointer<DisplayManager> *guardedPtr);
    ~DisplayManager() override;

    // Made for the view, with a fresh holder widget of the manager as its
    // first parent; the view puts it into its own layout.
    DisplayModeBar *createDisplayModeBar(RecogView *view);

    QAction *action(int index) const { return m_actions.value(index); }
    ZoomBoxAction *zoomBoxAction() const;
    QMenu *zoomMenuWrapper() const { return m_zoomMenuWrapper; }
    ZoomMenu *zoomMenu() const { return m_zoomMenu; }
    QMenu *intensityMenuWrapper() const { return m_intensityMenuWrapper; }
    IntensityMenu *intensityMenu() const { return m_intensityMenu; }
    QMenu *forschungMenuWrapper() const { return m_forschungMenuWrapper; }
    ForschungMenu *forschungMenu() const { return m_forschungMenu; }
    // Every bar made so far; entries of deleted bars are null.
    QVector<QPointer<DisplayModeBar>> displayModeBars() const { return m_displayModeBars; }
    AbstractView *currView() const { return m_currView; }
    RecogView *currRecogView() const { return m_currRecogView; }
    SoundView *currSoundView() const { return m_currSoundView; }

public slots:
    void on_zoomOut();
    void on_zoomIn();
    void on_intensity();
    void on_forschung();
    void on_viewCreated(AbstractView *pView);
    void on_currViewChanged();
    void on_numSplitAreasChanged();
    void on_displayModeChanged();
    void on_zoomChanged();
    void on_intensityChanged();
    void on_viewSettingsChanged();
    void on_forschSettingsChanged();
    void createActions();
    void updateActions();
    void createWidgets();
    void updateWidgets();
    void updateCurrViews();

private:
    // A recognition view is current and shows more than its voices.
    bool showsContent() const;

    QVector<QAction *> m_actions;
    QMenu *m_zoomMenuWrapper = nullptr;
    ZoomMenu *m_zoomMenu = nullptr;
    QMenu *m_intensityMenuWrapper = nullptr;
    IntensityMenu *m_intensityMenu = nullptr;
    QMenu *m_forschungMenuWrapper = nullptr;
    ForschungMenu *m_forschungMenu = nullptr;
    QVector<QPointer<DisplayModeBar>> m_displayModeBars;
    // Guarded: the manager may read them between a view's end and the next
    // change of the current view.
    QPointer<AbstractView> m_currView;
    QPointer<RecogView> m_currRecogView;
    QPointer<SoundView> m_currSoundView;
};
