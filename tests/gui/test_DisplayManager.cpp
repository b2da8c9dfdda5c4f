// The display manager in the running program: its actions and popups follow
// the current view of projects made from short recordings, its zoom steps,
// which of its slots read what, and the display-mode bars of the views.
#include "DisplayManager.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include "AppStatics.h"
#include "GuiFixture.h"
#include "gui/panels/DisplayModeBar.h"
#include "gui/panels/IntensityMenu.h"
#include "gui/panels/ZoomBox.h"
#include "gui/panels/ZoomMenu.h"
#include "gui/views/ForschungMenu.h"
#include "gui/views/RecogView.h"
#include "gui/views/SoundView.h"
#include "kernel/SoundDoc.h"

using namespace guiTest;

namespace {

class DisplayManagerTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        display = gui->displayManager();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        // The test main switched research mode on; a test may have turned it off.
        AppStatics::setForschung(true);
        GuiFixture::TearDown();
    }
    RecogView *openRecogView()
    {
        docs->openFile(recording);
        return qobject_cast<RecogView *>(docs->currView());
    }
    // A view of the second document kind, announced by the kernel as it would
    // announce such a document, and made current.
    void showSoundView(SoundDoc *sound)
    {
        emit dm->si_docCreated(sound);
        dm->setCurrDoc(sound);
    }
    void hideSoundView(SoundDoc *sound)
    {
        dm->setCurrDoc(nullptr);
        emit dm->si_docClosed(sound);
    }
    QVector<bool> enabled() const
    {
        QVector<bool> out;
        for (int i : {DisplayManager::ACT_ZOOM_OUT, DisplayManager::ACT_ZOOM_IN, DisplayManager::ACT_INTENSITY,
                      DisplayManager::ACT_FORSCHUNG})
            out << display->action(i)->isEnabled();
        return out;
    }
    // Updates the popups and the live bars got so far.
    int widgetUpdates() const
    {
        int n = display->zoomMenu()->updateCount() + display->intensityMenu()->updateCount() +
                display->forschungMenu()->updateCount();
        for (const QPointer<DisplayModeBar> &bar : display->displayModeBars())
            if (bar)
                n += bar->updateCount();
        return n;
    }
    int actionUpdates() const { return display->zoomBoxAction()->updateCount(); }

    DisplayManager *display = nullptr;
};

// ---------------------------------------------------------------- actions and popups

struct ActionRow
{
    int index;
    const char *text;
    const char *icon; // null: none
    const char *shortcut;
    const char *statusTip;
    const char *toolTip; // the tool tip starts with it
};

const ActionRow ACTION_ROWS[] = {
    {DisplayManager::ACT_ZOOM_OUT, "&Verkleinern", "zoomOut", "Ctrl+-", "Verkleinern (alle Achsen)", "Verkleinern"},
    {DisplayManager::ACT_ZOOM_IN, "Verg&rößern", "zoomIn", "Ctrl++", "Vergrößern (alle Achsen)", "Vergrößern"},
    {DisplayManager::ACT_INTENSITY, "&Intensität", "intensity", "", "Intensität (Helligkeit) regeln", "Intensität"},
    {DisplayManager::ACT_FORSCHUNG, "F", nullptr, "", "Forschungs-Einstellungen", "Forschung"},
};

TEST_F(DisplayManagerTest, ActionsCarryTheirTextsKeysAndMenus)
{
    for (const ActionRow &row : ACTION_ROWS) {
        SCOPED_TRACE(row.index);
        QAction *act = display->action(row.index);
        ASSERT_NE(act, nullptr);
        EXPECT_EQ(act->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(act->statusTip(), QString::fromUtf8(row.statusTip));
        EXPECT_EQ(act->icon().isNull(), row.icon == nullptr);
        const QKeySequence key(QString::fromUtf8(row.shortcut));
        EXPECT_EQ(act->shortcut(), key);
        EXPECT_TRUE(act->toolTip().startsWith(QString::fromUtf8(row.toolTip))) << act->toolTip().toStdString();
        if (!key.isEmpty()) {
            EXPECT_TRUE(act->toolTip().contains(key.toString(QKeySequence::NativeText)))
                << act->toolTip().toStdString();
        }
    }
    // Ctrl++ is Ctrl with the plus key, not a sequence of two keys.
    EXPECT_EQ(display->action(DisplayManager::ACT_ZOOM_IN)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));

    // The three popups sit in menus held by parentless widgets of the manager.
    const QVector<QPair<QMenu *, QWidget *>> popups = {{display->zoomMenuWrapper(), display->zoomMenu()},
                                                      {display->intensityMenuWrapper(), display->intensityMenu()},
                                                      {display->forschungMenuWrapper(), display->forschungMenu()}};
    for (const auto &p : popups) {
        ASSERT_TRUE(p.first && p.second);
        ASSERT_NE(p.first->parentWidget(), nullptr);
        EXPECT_EQ(p.first->parentWidget()->parentWidget(), nullptr);
        ASSERT_EQ(p.first->actions().size(), 1);
        auto *holder = qobject_cast<QWidgetAction *>(p.first->actions().first());
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->defaultWidget(), p.second);
    }
    EXPECT_EQ(display->action(DisplayManager::ACT_INTENSITY)->menu(), display->intensityMenuWrapper());
    EXPECT_EQ(display->action(DisplayManager::ACT_FORSCHUNG)->menu(), display->forschungMenuWrapper());

    // The zoom box action makes one box per tool bar, each opening the zoom menu.
    EXPECT_EQ(display->action(DisplayManager::ACT_ZOOM_BOX), display->zoomBoxAction());
    QToolBar bar;
    bar.addAction(display->zoomBoxAction());
    auto *box = qobject_cast<ZoomBox *>(bar.widgetForAction(display->zoomBoxAction()));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->popup(), display->zoomMenuWrapper());
}

// Which actions the current view enables: zoom and intensity need a
// recognition view that shows more than its voices; research needs any
// recognition view and shows only in research mode.
struct EnabledRow
{
    const char *name;
    int view; // 0 none, 1 sound view, 2 recognition view
    int mode;
    bool research;
    QVector<bool> expected; // zoom out, zoom in, intensity, research
    bool zoomBox;
};

// Rows print as their names in the test list.
void PrintTo(const EnabledRow &row, std::ostream *os) { *os << row.name; }

class DisplayManagerEnabled : public DisplayManagerTest, public ::testing::WithParamInterface<EnabledRow>
{
};

TEST_P(DisplayManagerEnabled, FollowsTheCurrentView)
{
    const EnabledRow &row = GetParam();
    AppStatics::setForschung(row.research);
    SoundDoc sound;
    RecogView *view = nullptr;
    if (row.view == 1) {
        showSoundView(&sound);
        ASSERT_NE(qobject_cast<SoundView *>(docs->currView()), nullptr);
        EXPECT_EQ(display->currSoundView(), docs->currView());
        EXPECT_EQ(display->currRecogView(), nullptr);
    } else if (row.view == 2) {
        view = openRecogView();
        ASSERT_NE(view, nullptr);
        view->setDisplayMode(RecogView::DisplayMode(row.mode));
        EXPECT_EQ(display->currRecogView(), view);
        EXPECT_EQ(display->currSoundView(), nullptr);
    } else {
        // Research mode is read on every update of the actions.
        display->updateActions();
    }
    EXPECT_EQ(display->currView(), docs->currView());
    EXPECT_EQ(enabled(), row.expected);
    EXPECT_EQ(display->action(DisplayManager::ACT_FORSCHUNG)->isVisible(), row.research);

    // The popups and the zoom box read the same view.
    QToolBar bar;
    bar.addAction(display->zoomBoxAction());
    auto *box = qobject_cast<ZoomBox *>(bar.widgetForAction(display->zoomBoxAction()));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isEnabled(), row.zoomBox);
    EXPECT_EQ(box->text().isEmpty(), !row.zoomBox);
    EXPECT_EQ(display->zoomMenu()->isEnabled(), row.zoomBox);
    EXPECT_EQ(display->intensityMenu()->isEnabled(), row.expected[2]);
    EXPECT_EQ(display->forschungMenu()->isEnabled(), row.view == 2);
    if (row.view == 1)
        hideSoundView(&sound);
}

INSTANTIATE_TEST_SUITE_P(
    Views, DisplayManagerEnabled,
    ::testing::Values(EnabledRow{"NoView", 0, 0, true, {false, false, false, false}, false},
                      EnabledRow{"SoundView", 1, 0, true, {false, false, false, false}, false},
                      EnabledRow{"VoicesMode", 2, RecogView::ModeVoices, true, {false, false, false, true}, false},
                      EnabledRow{"RecogMode", 2, RecogView::ModeRecog, true, {true, true, true, true}, true},
                      EnabledRow{"SpectrumMode", 2, RecogView::ModeAudioEditSpec, true, {true, true, true, true}, true},
                      // A hidden action is a disabled one.
                      EnabledRow{"RecogModeNoResearch", 2, RecogView::ModeRecog, false, {true, true, true, false},
                                 true},
                      EnabledRow{"NoViewNoResearch", 0, 0, false, {false, false, false, false}, false}),
    [](const ::testing::TestParamInfo<EnabledRow> &info) { return std::string(info.param.name); });

// The intensity and research actions open the drop-down menu of the tool
// button that shows them.
TEST_F(DisplayManagerTest, IntensityAndResearchOpenTheirButtonsMenus)
{
    ASSERT_NE(openRecogView(), nullptr);
    QToolBar bar;
    bar.addAction(display->action(DisplayManager::ACT_INTENSITY));
    bar.addAction(display->action(DisplayManager::ACT_FORSCHUNG));
    bar.show();
    for (int index : {DisplayManager::ACT_INTENSITY, DisplayManager::ACT_FORSCHUNG}) {
        SCOPED_TRACE(index);
        QAction *act = display->action(index);
        QPointer<QWidget> opened;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                opened = popup;
                popup->close();
            }
        });
        closer.start(10);
        act->trigger();
        closer.stop();
        EXPECT_EQ(opened, act->menu());
    }
}

// ---------------------------------------------------------------- zoom

struct ZoomRow
{
    const char *name;
    int mode;
    QVector<double> start;
    QVector<double> afterIn;
    bool restored;
};

// Rows print as their names in the test list.
void PrintTo(const ZoomRow &row, std::ostream *os) { *os << row.name; }

class DisplayManagerZoom : public DisplayManagerTest, public ::testing::WithParamInterface<ZoomRow>
{
};

QVector<double> zooms(const RecogView *view)
{
    QVector<double> out;
    for (int k = 0; k < RecogView::NUM_ZOOM_KINDS; ++k)
        out << view->axisZoom(RecogView::ZoomKind(k));
    return out;
}

void expectNear(const QVector<double> &actual, const QVector<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-9) << "axis " << k;
}

TEST_P(DisplayManagerZoom, InThenOutRestoresEachAxisUnlessALimitWasHit)
{
    const ZoomRow &row = GetParam();
    RecogView *view = openRecogView();
    ASSERT_NE(view, nullptr);
    view->setDisplayMode(RecogView::DisplayMode(row.mode));
    for (int k = 0; k < RecogView::NUM_ZOOM_KINDS; ++k)
        view->setAxisZoom(RecogView::ZoomKind(k), row.start[k]);
    expectNear(zooms(view), row.start);

    display->action(DisplayManager::ACT_ZOOM_IN)->trigger();
    expectNear(zooms(view), row.afterIn);
    display->action(DisplayManager::ACT_ZOOM_OUT)->trigger();
    const QVector<double> after = zooms(view);
    if (row.restored) {
        expectNear(after, row.start);
    } else {
        bool differs = false;
        for (int k = 0; k < after.size(); ++k)
            differs = differs || std::abs(after[k] - row.start[k]) > 1e-6;
        EXPECT_TRUE(differs);
    }
}

constexpr double TOP = RecogView::MAX_ZOOM;

INSTANTIATE_TEST_SUITE_P(
    Steps, DisplayManagerZoom,
    ::testing::Values(
        ZoomRow{"AllAtOne", RecogView::ModeRecog, {1, 1, 1, 1}, {1.05, 1.05, 1.05, 1.05}, true},
        ZoomRow{"Mixed", RecogView::ModeBarlines, {0.5, 2, 1, 3}, {0.525, 2.1, 1.05, 3.15}, true},
        ZoomRow{"NearTheBottom", RecogView::ModeRecog, {0.11, 1, 1, 1}, {0.1155, 1.05, 1.05, 1.05}, true},
        // The time axis stops the step at its top: the others grow as little.
        ZoomRow{"OneAxisNearTheTop", RecogView::ModeRecog, {9.9, 1, 1, 1},
                {TOP, TOP / 9.9, TOP / 9.9, TOP / 9.9}, false},
        ZoomRow{"AllAtTheTop", RecogView::ModeRecog, {TOP, TOP, TOP, TOP}, {TOP, TOP, TOP, TOP}, false},
        // The actions are disabled while the view shows only its voices.
        ZoomRow{"VoicesMode", RecogView::ModeVoices, {2, 1, 1, 1}, {2, 1, 1, 1}, true}),
    [](const ::testing::TestParamInfo<ZoomRow> &info) { return std::string(info.param.name); });

TEST_F(DisplayManagerTest, ZoomBoxShowsTheCurrentViewsZoom)
{
    QToolBar bar;
    bar.addAction(display->zoomBoxAction());
    auto *box = qobject_cast<ZoomBox *>(bar.widgetForAction(display->zoomBoxAction()));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().isEmpty());
    RecogView *view = openRecogView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(box->text(), "100%");
    display->action(DisplayManager::ACT_ZOOM_IN)->trigger();
    EXPECT_EQ(box->text(), "105%");
    // Mode 2 shows the time, pitch and score axes: (1 + 2 + 3) / 3.
    view->setAllAxesZoom(1.0);
    view->setAxisZoom(RecogView::ZoomPitch, 2.0);
    view->setAxisZoom(RecogView::ZoomScore, 3.0);
    EXPECT_EQ(box->text(), QString::fromUtf8("Ø 200%"));
    view->setDisplayMode(RecogView::ModeVoices);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(box->isEnabled());
}

// ---------------------------------------------------------------- which slot does what

struct SlotRow
{
    const char *slot;
    bool readsView;
    bool actions;
};

// Rows print as their names in the test list.
void PrintTo(const SlotRow &row, std::ostream *os) { *os << row.slot; }

class DisplayManagerSlots : public DisplayManagerTest, public ::testing::WithParamInterface<SlotRow>
{
};

TEST_P(DisplayManagerSlots, ReadTheViewThenUpdateActionsAndWidgets)
{
    const SlotRow &row = GetParam();
    AbstractDoc *doc = docs->openFile(recording);
    ASSERT_NE(doc, nullptr);
    docs->on_windowNew();
    const QVector<AbstractView *> views = docs->viewsOfDoc(doc);
    ASSERT_EQ(views.size(), 2);
    ASSERT_EQ(display->currView(), views[1]);
    ASSERT_EQ(display->displayModeBars().size(), 2);
    // The GUI document manager changes its current view unannounced.
    {
        QSignalBlocker quiet(docs);
        docs->setCurrView(views[0]);
    }
    ASSERT_EQ(docs->currView(), views[0]);
    const int actionsBefore = actionUpdates();
    QVector<int> before;
    for (int n : {display->zoomMenu()->updateCount(), display->intensityMenu()->updateCount(),
                  display->forschungMenu()->updateCount(), display->displayModeBars()[0]->updateCount(),
                  display->displayModeBars()[1]->updateCount()})
        before << n;

    ASSERT_TRUE(QMetaObject::invokeMethod(display, row.slot));
    EXPECT_EQ(display->currView(), row.readsView ? views[0] : views[1]);
    EXPECT_EQ(actionUpdates() - actionsBefore, row.actions ? 1 : 0);
    EXPECT_EQ(display->zoomBoxAction()->view(), row.actions && row.readsView ? views[0] : views[1]);
    const QVector<int> after = {display->zoomMenu()->updateCount(), display->intensityMenu()->updateCount(),
                                display->forschungMenu()->updateCount(), display->displayModeBars()[0]->updateCount(),
                                display->displayModeBars()[1]->updateCount()};
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i] - before[i], 1) << "widget " << i;
    EXPECT_EQ(display->zoomMenu()->view(), display->currView());
    // Each bar reads the GUI document manager's current view itself.
    EXPECT_EQ(display->displayModeBars()[0]->currView(), views[0]);
    EXPECT_FALSE(display->displayModeBars()[0]->property("inactive").toBool());
    EXPECT_TRUE(display->displayModeBars()[1]->property("inactive").toBool());
}

INSTANTIATE_TEST_SUITE_P(
    Slots, DisplayManagerSlots,
    ::testing::Values(SlotRow{"on_currViewChanged", true, true}, SlotRow{"on_displayModeChanged", false, true},
                      SlotRow{"on_zoomChanged", false, true}, SlotRow{"on_numSplitAreasChanged", false, false},
                      SlotRow{"on_intensityChanged", false, false}, SlotRow{"on_viewSettingsChanged", false, false},
                      SlotRow{"on_forschSettingsChanged", false, false}),
    [](const ::testing::TestParamInfo<SlotRow> &info) { return std::string(info.param.slot); });

// The signals of each recognition view and of the GUI document manager reach
// the slots above.
struct SignalRow
{
    const char *name;
    std::function<void(RecogView *, GuiDocManager *)> change;
    bool actions;
};

// Rows print as their names in the test list.
void PrintTo(const SignalRow &row, std::ostream *os) { *os << row.name; }

class DisplayManagerSignals : public DisplayManagerTest, public ::testing::WithParamInterface<SignalRow>
{
};

TEST_P(DisplayManagerSignals, ReachTheManager)
{
    RecogView *view = openRecogView();
    ASSERT_NE(view, nullptr);
    const int actionsBefore = actionUpdates();
    const int widgetsBefore = widgetUpdates();
    GetParam().change(view, docs);
    EXPECT_EQ(actionUpdates() - actionsBefore, GetParam().actions ? 1 : 0);
    // The three popups and the view's bar, once.
    EXPECT_EQ(widgetUpdates() - widgetsBefore, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, DisplayManagerSignals,
    ::testing::Values(
        SignalRow{"DisplayMode", [](RecogView *v, GuiDocManager *) { v->setDisplayMode(RecogView::ModeAudioEditSpec); },
                  true},
        SignalRow{"Zoom", [](RecogView *v, GuiDocManager *) { v->setAxisZoom(RecogView::ZoomTime, 2.0); }, true},
        SignalRow{"Intensity",
                  [](RecogView *v, GuiDocManager *) { v->setIntensity(RecogView::IntensTones, 0.25); }, false},
        SignalRow{"ViewSettings",
                  [](RecogView *v, GuiDocManager *) {
                      RecogViewSettings s = v->viewSettings();
                      s.voicesAlways = true;
                      v->setViewSettings(s);
                  },
                  false},
        SignalRow{"ForschSettings",
                  [](RecogView *v, GuiDocManager *) {
                      RecogViewForschSettings s = v->forschSettings();
                      s.markers = true;
                      v->setForschSettings(s);
                  },
                  false},
        SignalRow{"NumSplitAreas", [](RecogView *, GuiDocManager *d) { d->on_structureChanged(); }, false}),
    [](const ::testing::TestParamInfo<SignalRow> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- display-mode bars

TEST_F(DisplayManagerTest, EveryRecognitionViewGetsABarAndClosedOnesAreSkipped)
{
    AbstractDoc *doc = docs->openFile(recording);
    ASSERT_NE(doc, nullptr);
    docs->on_windowNew();
    const QVector<AbstractView *> views = docs->viewsOfDoc(doc);
    ASSERT_EQ(views.size(), 2);
    QVector<QPointer<DisplayModeBar>> bars = display->displayModeBars();
    ASSERT_EQ(bars.size(), 2);
    QVector<QPointer<QWidget>> firstParents;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto *view = qobject_cast<RecogView *>(views[i]);
        ASSERT_TRUE(view && bars[i]);
        EXPECT_EQ(view->displayModeBar(), bars[i]);
        EXPECT_EQ(bars[i]->view(), view);
        // Made with a fresh holder widget of its own, then placed in its view.
        ASSERT_NE(bars[i]->firstParent(), nullptr);
        EXPECT_EQ(bars[i]->firstParent()->parentWidget(), nullptr);
        EXPECT_EQ(bars[i]->parentWidget(), view);
        firstParents << bars[i]->firstParent();
    }
    EXPECT_NE(firstParents[0], firstParents[1]);
    // The bar of the current view is the one not marked inactive.
    EXPECT_TRUE(bars[0]->property("inactive").toBool());
    EXPECT_FALSE(bars[1]->property("inactive").toBool());
    docs->setCurrView(views[0]);
    EXPECT_FALSE(bars[0]->property("inactive").toBool());
    EXPECT_TRUE(bars[1]->property("inactive").toBool());

    // A closed view leaves a dead entry, which the updates skip.
    EXPECT_TRUE(docs->closeView(views[1]));
    EXPECT_TRUE(bars[1].isNull());
    ASSERT_EQ(display->displayModeBars().size(), 2);
    EXPECT_TRUE(display->displayModeBars()[1].isNull());
    const int barUpdates = bars[0]->updateCount();
    display->updateWidgets();
    EXPECT_EQ(bars[0]->updateCount(), barUpdates + 1);

    // A bar asked for but never placed, and every holder, go with the manager.
    QPointer<DisplayModeBar> unplaced = display->createDisplayModeBar(qobject_cast<RecogView *>(views[0]));
    ASSERT_FALSE(unplaced.isNull());
    EXPECT_EQ(display->displayModeBars().size(), 3);
    QPointer<QWidget> holder = unplaced->firstParent();
    gui.reset();
    EXPECT_TRUE(unplaced.isNull());
    EXPECT_TRUE(holder.isNull());
    EXPECT_TRUE(firstParents[0].isNull() && firstParents[1].isNull());
}

} // namespace
