// The recognition view: its structure (bars, sub-views, titles, grid, splitter),
// what each display mode shows with the three display flags, titles and help
// texts, the display actions, the split, the zoom in percent, the intensities
// and their slider form, the settings setters, the lit time line, the selection
// filter of the mode and the stored view state. On a bare document with tones
// in two voices, and a document made from a 0.1 s recording (one frame).
#include "gui/views/RecogView.h"

#include "gui/panels/HelpField.h"
#include "gui/panels/ShowBackgrMenu.h"
#include "gui/panels/TitleWidget.h"
#include "gui/panels/VoiceWidget.h"
#include "gui/views/BeatWidget.h"
#include "gui/views/ScoreSignatureWidget.h"
#include "gui/views/ScoreWidget.h"
#include "gui/views/ScrollZoomWidget.h"
#include "gui/views/SpecScaleWidget.h"
#include "gui/views/SpecWidget.h"
#include "gui/views/SplitWidget.h"
#include "gui/views/TempoScaleWidget.h"
#include "gui/views/TonePitchWidget.h"
#include "gui/views/ToneScaleWidget.h"
#include "gui/views/ToneWidget.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "vltHelper/QStackedWidgetX.h"

#include <QAction>
#include <QGridLayout>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NewProject.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// Drives a recognition view through its public setters, slots and actions, then checks visibility,
// layout, stored values and signal counts. Most tests share a fixture that builds a fresh document
// and view, so they start from the view's defaults and don't depend on each other's order. The
// parameterised suite runs that same fixture once per table row, and the last test builds its own
// document from a generated WAV file. Visibility is asked relative to the view, so a window is
// shown only where laid-out heights, drawing or a delayed step matter. Those delayed steps need
// the event loop to run before their result can be checked.
RecogTone tone(int pitch, int startFrame, int endFrame)
{
    RecogTone t;
    t.pitch = pitch;
    t.startFrame = startFrame;
    t.endFrame = endFrame;
    return t;
}

class RecogViewTest : public ::testing::Test
{
protected:
    // gtest runs this before each test body and skips the body if an ASSERT here fails, so the
    // tests can use doc and view without checking them.
    void SetUp() override
    {
        // The static cast is unchecked, so createDoc(0) has to deliver a RecogDoc. The unique_ptr
        // takes over the ownership.
        doc.reset(static_cast<RecogDoc *>(AbstractDoc::createDoc(0)));
        ASSERT_TRUE(doc);
        doc->voiceTable().setPreset(VOICE_PRESET_DEFAULT); // two voices
        ASSERT_EQ(doc->numVoices(), 2);
        // The outer list has one tone list per voice, so its length must match the two voices
        // asserted above. The first voice gets pitch 60 in frames 0 to 5 and 64 in 5 to 10, the
        // second a single tone over 0 to 10.
        doc->toneTable().setTones({{tone(60, 0, 5), tone(64, 5, 10)}, {tone(48, 0, 10)}});
        view = std::make_unique<RecogView>(doc.get());
        view->resize(1400, 900);
    }
    // Returns a copy. Tests change single flags in it and hand it back with setViewSettings(),
    // which leaves the other flags at their current values.
    RecogViewSettings settings() const { return view->viewSettings(); }
    // Members are destroyed in reverse order, so the view goes before the document whose raw
    // pointer it was given. Keep doc declared first.
    std::unique_ptr<RecogDoc> doc;
    std::unique_ptr<RecogView> view;
};

// ---------------------------------------------------------------- structure

TEST_F(RecogViewTest, BuildsBarsSubViewsAndTheGridAsLaidOut)
{
    // Indexed by zoom kind. A kind added to the enum needs an entry here, or the loop reads past
    // the four values.
    static const int UNDER[4] = {1, 2, 2, 1};
    for (int k = 0; k < RecogView::NUM_ZOOM_KINDS; ++k) {
        ScrollZoomWidget *bar = view->scrZBar(RecogView::ZoomKind(k));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->orientation(), k == 0 ? Qt::Horizontal : Qt::Vertical);
        EXPECT_EQ(bar->underZoom(), UNDER[k]);
        EXPECT_DOUBLE_EQ(bar->maxZoomF(), 9.99);
        EXPECT_DOUBLE_EQ(bar->wheelScrollStep(), 0.05);
        EXPECT_DOUBLE_EQ(bar->wheelZoomBase(), 1.05);
    }
    // The bars count in their own units: frames for time, ten units per key for pitch. A pitch
    // window start of 20 therefore lies two keys into the range.
    EXPECT_DOUBLE_EQ(view->scrZBar(RecogView::ZoomTime)->totalEnd(), doc->frameCount());
    EXPECT_DOUBLE_EQ(view->scrZBar(RecogView::ZoomPitch)->totalEnd(), 10.0 * doc->numKeys());

    QGridLayout *g = view->analysisGrid();
    // Gives a widget's grid place as row, column, row span, column span, the order used in all the
    // expectations below.
    auto at = [g](QWidget *w) {
        int r, c, rs, cs;
        g->getItemPosition(g->indexOf(w), &r, &c, &rs, &cs);
        return std::vector<int>{r, c, rs, cs};
    };
    using V = std::vector<int>;
    EXPECT_EQ(at(view->scaleTitle()), (V{0, 0, 1, 1}));
    EXPECT_EQ(at(view->pitchRangeTitle()), (V{0, 1, 1, 1}));
    // Two columns wide, so that the title covers both the picture in column 2 and its scroll bar
    // in column 3.
    EXPECT_EQ(at(view->pictureTitle()), (V{0, 2, 1, 2}));
    EXPECT_EQ(at(view->scaleStack()), (V{1, 0, 1, 1}));
    EXPECT_EQ(at(view->tonePitchWidget()), (V{1, 1, 1, 1}));
    EXPECT_EQ(at(view->pictureStack()), (V{1, 2, 1, 1}));
    EXPECT_EQ(at(view->rightBarStack()), (V{1, 3, 1, 1}));
    // The strips left and right of the beat widget are found by object name, so renaming them in
    // the view breaks this test and the mode table test.
    EXPECT_EQ(at(view->findChild<QWidget *>("beatLWidget")), (V{2, 0, 1, 2}));
    EXPECT_EQ(at(view->beatWidget()), (V{2, 2, 1, 1}));
    EXPECT_EQ(at(view->findChild<QWidget *>("beatRWidget")), (V{2, 3, 1, 1}));
    EXPECT_EQ(at(view->beatTitle()), (V{3, 0, 1, 4}));
    EXPECT_EQ(at(view->splitWidget()), (V{4, 0, 1, 4}));
    EXPECT_EQ(at(view->scoreSignatureWidget()), (V{5, 0, 1, 2}));
    EXPECT_EQ(at(view->scoreWidget()), (V{5, 2, 1, 1}));
    EXPECT_EQ(at(view->scrZBar(RecogView::ZoomScore)), (V{5, 3, 1, 1}));
    EXPECT_EQ(at(view->scoreTitle()), (V{6, 0, 1, 4}));
    EXPECT_EQ(at(view->scrZBar(RecogView::ZoomTime)), (V{7, 0, 1, 4}));
    // Picture, beat strip and score all sit in column 2 and so get the same width. The stretch
    // lets this column take up the spare room.
    EXPECT_EQ(g->columnStretch(2), 1);
    EXPECT_EQ(view->pictureTitle()->objectName(), "toneSpecTitleW");
    EXPECT_EQ(view->beatTitle()->objectName(), "beatTitleW");
    EXPECT_EQ(view->scoreTitle()->objectName(), "scoreTitleW");

    // The page order in the stacks is fixed here as well: tones before spectrum in the picture
    // stack, and the tempo scale at index 1 of the scale stack.
    EXPECT_EQ(view->pictureStack()->widget(0), view->toneWidget());
    EXPECT_EQ(view->pictureStack()->widget(1), view->specWidget());
    EXPECT_EQ(view->scaleStack()->widget(1), view->tempoScaleWidget());
    EXPECT_TRUE(view->scaleStack()->sizeFollowsCurrent());
    EXPECT_TRUE(view->rightBarStack()->sizeFollowsCurrent());
    EXPECT_FALSE(view->pictureStack()->sizeFollowsCurrent());

    QSplitter *sp = view->splitter();
    EXPECT_EQ(sp->widget(0), view->voiceWidget());
    EXPECT_EQ(sp->widget(1), view->analysisArea());
    EXPECT_FALSE(sp->childrenCollapsible());
    // The splitter shares out width by these stretches, so the analysis area is favoured two to
    // one over the voice panel.
    EXPECT_EQ(view->voiceWidget()->sizePolicy().horizontalStretch(), 1);
    EXPECT_EQ(view->analysisArea()->sizePolicy().horizontalStretch(), 2);
    EXPECT_EQ(view->focusPolicy(), Qt::ClickFocus);

    // The three display actions in the picture title's right tool bar.
    QList<QAction *> acts = view->pictureTitle()->rightToolBar()->actions();
    // Other actions may stand before these, as only the last three and their order are checked.
    // The guard keeps the start index of mid() from going negative.
    ASSERT_GE(acts.size(), 3);
    EXPECT_EQ(acts.mid(acts.size() - 3),
              (QList<QAction *>{view->displayAction(RecogView::ActBackgr), view->displayAction(RecogView::ActBeat),
                                view->displayAction(RecogView::ActTones)}));
    EXPECT_TRUE(view->pictureTitle()->rightToolBar()->isVisibleTo(view.get()));
}

// ---------------------------------------------------------------- visibility by mode

struct ModeRow
{
    // Also becomes the gtest case name through the lambda at the end of the table, so it must be
    // unique and made of letters, digits or underscores.
    const char *name;
    // Cast to DisplayMode, so the numbers 0 to 5 in the table depend on the order of that enum.
    int mode;
    // The input flags, written into the view settings before the mode is set. The fields from here
    // on are expectations.
    bool voicesAlways, barlinesAlways, tempoCurve;
    // Expected visibility. The five values after analysis are compared only when analysis is true.
    bool voicePanel, analysis, pitchRanges, beatStrip, beatTitle, split, score;
    // Selects the expected page of the scale stack. Any text other than "tempo" or "frequency"
    // ends up at the tone scale, so a misspelt name would silently mean pitch.
    const char *scale;   // "pitch", "tempo", "frequency"
    // Decides two stacks at once: true expects the spectrum together with the frequency bar, false
    // the tones together with the pitch bar.
    bool spectrum;       // the picture shows the spectrum and the frequency bar
    const char *pictureTitle;
    const char *scaleTitle;
    bool tonesAction;
};

// Takes SetUp() from the fixture, so each table row runs on a new view and no flag carries over
// from the row before.
class RecogViewModes : public RecogViewTest, public ::testing::WithParamInterface<ModeRow>
{
};

// Writes the three flags, switches the mode and compares the result with the row. The flags go in
// first, so the mode change already finds them set.
TEST_P(RecogViewModes, ShowWhatTheModeTableSays)
{
    const ModeRow &r = GetParam();
    RecogViewSettings s = settings();
    s.voicesAlways = r.voicesAlways;
    s.barlinesAlways = r.barlinesAlways;
    s.showTempoCurve = r.tempoCurve;
    view->setViewSettings(s);
    view->setDisplayMode(RecogView::DisplayMode(r.mode));
    RecogView *v = view.get();
    // isVisibleTo() tells whether a widget would show if the view were shown. The view stays
    // unshown here, where isVisible() would be false throughout.
    auto vis = [v](QWidget *w) { return w->isVisibleTo(v); };
    EXPECT_EQ(vis(view->voiceWidget()), r.voicePanel);
    EXPECT_EQ(vis(view->analysisArea()), r.analysis);
    // When the area itself is hidden, everything inside it counts as hidden too, so these checks
    // would say nothing about the single widgets.
    if (r.analysis) {
        EXPECT_EQ(vis(view->tonePitchWidget()), r.pitchRanges);
        EXPECT_EQ(vis(view->pitchRangeTitle()), r.pitchRanges);
        EXPECT_EQ(vis(view->beatWidget()), r.beatStrip);
        EXPECT_EQ(vis(view->findChild<QWidget *>("beatLWidget")), r.beatStrip);
        EXPECT_EQ(vis(view->beatTitle()), r.beatTitle);
        EXPECT_EQ(vis(view->splitWidget()), r.split);
        EXPECT_EQ(vis(view->scoreWidget()), r.score);
        EXPECT_EQ(vis(view->scoreSignatureWidget()), r.score);
        EXPECT_EQ(vis(view->scoreTitle()), r.score);
        const QString scale = r.scale;
        // The casts give the branches of the conditional one common type. Without them the three
        // unrelated widget pointer types would not compile.
        QWidget *scaleW = scale == "tempo"       ? static_cast<QWidget *>(view->tempoScaleWidget())
                          : scale == "frequency" ? static_cast<QWidget *>(view->specScaleWidget())
                                                 : static_cast<QWidget *>(view->toneScaleWidget());
        EXPECT_EQ(view->scaleStack()->currentWidget(), scaleW);
        EXPECT_EQ(view->pictureStack()->currentWidget(),
                  r.spectrum ? static_cast<QWidget *>(view->specWidget()) : view->toneWidget());
        EXPECT_EQ(view->rightBarStack()->currentWidget(),
                  view->scrZBar(r.spectrum ? RecogView::ZoomFrq : RecogView::ZoomPitch));
        // Row 5 holds the score. Its stretch must drop to 0 when the score is hidden, or the empty
        // row could still claim height from the picture in row 1.
        EXPECT_EQ(view->analysisGrid()->rowStretch(5), r.score ? view->splitBottom() : 0);
        EXPECT_EQ(view->analysisGrid()->rowStretch(1), view->splitTop());
    }
    EXPECT_EQ(view->pictureTitle()->text(), QString::fromUtf8(r.pictureTitle));
    EXPECT_EQ(view->scaleTitle()->text(), QString::fromUtf8(r.scaleTitle));
    EXPECT_EQ(view->pitchRangeTitle()->text(), QString::fromUtf8("↓ ...bereiche"));
    EXPECT_EQ(view->beatTitle()->text(), QString::fromUtf8("↑ Schlagmarken"));
    EXPECT_EQ(view->scoreTitle()->text(), QString::fromUtf8("↑ Notenbild"));
    EXPECT_EQ(view->displayAction(RecogView::ActTones)->isVisible(), r.tonesAction);
    // Mode 0 is the one mode in which the picture title has no help text, and its help field is
    // hidden to match.
    EXPECT_EQ(view->pictureTitle()->helpText().isEmpty(), r.mode == 0);
    // Asked relative to the title, not the view: in mode 0 the whole analysis area is hidden, so
    // asking the view would give false whatever the field's own state.
    EXPECT_EQ(view->pictureTitle()->helpField()->isVisibleTo(view->pictureTitle()), r.mode != 0);
}

// The carpet titles used by several rows. They are UTF-8 bytes and must pass through fromUtf8()
// before they are compared with a QString.
const char *CARPET = "↓ Tonteppich";
const char *RECOG = "↓ Tonteppich und erkannte Töne";

// Pairs of rows with the same mode show what the flags add. In mode 2, voicesAlways brings in the
// voice panel and barlinesAlways the beat strip, but the beat title stays hidden because it
// belongs to mode 1. In mode 0 all three flags change nothing.
INSTANTIATE_TEST_SUITE_P(
    RecogView, RecogViewModes,
    ::testing::Values(
        // name, mode, voicesAlways, barlinesAlways, tempo; voice, analysis, ranges, beat, beatTitle, split, score
        ModeRow{"Voices", 0, false, false, false, true, false, false, false, false, false, false, "pitch", false,
                CARPET, "↓ Tonhöhe", false},
        ModeRow{"VoicesWithVoicesAlways", 0, true, true, true, true, false, false, false, false, false, false,
                "pitch", false, CARPET, "↓ Tonhöhe", false},
        ModeRow{"Barlines", 1, false, false, false, false, true, false, true, true, false, false, "pitch", false,
                "↓ Tonteppich und Schläge", "↓ Tonhöhe", false},
        ModeRow{"BarlinesWithTempo", 1, true, false, true, true, true, false, true, true, false, false, "tempo",
                false, "↓ Tonteppich und Schläge", "↓ Tempo", false},
        ModeRow{"Recog", 2, false, false, false, false, true, true, false, false, true, true, "pitch", false, RECOG,
                "↓ Tonhöhe", true},
        // The tempo curve belongs to the bar-line mode only.
        ModeRow{"RecogAllFlags", 2, true, true, true, true, true, true, true, false, true, true, "pitch", false,
                RECOG, "↓ Tonhöhe", true},
        ModeRow{"Postprocessing", 3, false, false, false, false, true, false, false, false, true, true, "pitch",
                false, RECOG, "↓ Tonhöhe", true},
        ModeRow{"AudioEditTones", 4, false, true, false, false, true, false, true, false, false, false, "pitch",
                false, CARPET, "↓ Tonhöhe", false},
        ModeRow{"AudioEditSpec", 5, false, false, false, false, true, false, false, false, false, false,
                "frequency", true, "↓ Spektrum", "↓ Frequenz", false},
        ModeRow{"AudioEditSpecAllFlags", 5, true, true, true, true, true, false, true, false, false, false,
                "frequency", true, "↓ Spektrum", "↓ Frequenz", false}),
    [](const ::testing::TestParamInfo<ModeRow> &info) { return std::string(info.param.name); });

// The texts are compared tag by tag, so new wording in the view has to be repeated here. For the
// score title only the beginning is fixed.
TEST_F(RecogViewTest, HelpTextsAreQuotedAsWritten)
{
    EXPECT_EQ(view->pitchRangeTitle()->helpText(),
              QString::fromUtf8("<p><b>Tonhöhenbereiche</b> der Stimmen</p><p>Helfen Sie Trellune bei der "
                                "Aufteilung der Töne auf die Stimmen, indem Sie die Bereiche sinnvoll anpassen.</p>"));
    EXPECT_EQ(view->beatTitle()->helpText(),
              QString::fromUtf8("<p>Die <b>Schlagmarken</b> beeinflussen die zeitliche Position der Taktstriche "
                                "und Schläge.</p>"));
    EXPECT_TRUE(view->scoreTitle()->helpText().startsWith(
        QString::fromUtf8("<p>Das <b>Notenbild</b> entsteht aus den erkannten Tönen (Tonkästchen)")));
    // The picture title's help depends on the mode, so the spectrum mode must be set before it is
    // read.
    view->setDisplayMode(RecogView::ModeAudioEditSpec);
    EXPECT_EQ(view->pictureTitle()->helpText(),
              QString::fromUtf8("<p>Das <b>Spektrum</b> zeigt den Klang in der Musik (zeigt im Unterschied zum "
                                "Tonteppich auch Obertöne).</p><p>Sie können <b>Boxen</b> auf das Spektrum legen, "
                                "um den Klang zu verändern.</p>"));
}

TEST_F(RecogViewTest, LeavingTheVoiceModeHidesThePanelAgain)
{
    view->setDisplayMode(RecogView::ModeVoices);
    EXPECT_TRUE(view->voiceWidget()->isVisibleTo(view.get()));
    // In this mode the panel shows only with voicesAlways set, so the check also relies on that
    // flag being off by default.
    view->setDisplayMode(RecogView::ModePostprocessing);
    EXPECT_FALSE(view->voiceWidget()->isVisibleTo(view.get()));
}

// ---------------------------------------------------------------- actions

TEST_F(RecogViewTest, ActionsFollowModeAndSettingsWithoutFeedingBack)
{
    QAction *backgr = view->displayAction(RecogView::ActBackgr);
    QAction *beat = view->displayAction(RecogView::ActBeat);
    QAction *tones = view->displayAction(RecogView::ActTones);
    EXPECT_EQ(backgr->text(), QString::fromUtf8("Anzeige &Tonteppich"));
    EXPECT_EQ(backgr->statusTip(), QString::fromUtf8("Anzeige-Einstellungen zum Tonteppich"));
    // The later steps need this starting point: the flags are on, so switching two of them off is
    // a real change.
    EXPECT_TRUE(backgr->isChecked() && beat->isChecked() && tones->isChecked());
    view->setDisplayMode(RecogView::ModeAudioEditSpec);
    EXPECT_EQ(backgr->text(), QString::fromUtf8("Anzeige &Spektrum"));
    EXPECT_EQ(backgr->statusTip(), QString::fromUtf8("Anzeige-Einstellungen zum Spektrum"));
    EXPECT_FALSE(tones->isVisible());

    // A setting written elsewhere checks the action with its signals blocked:
    // one announcement, not a second one through the action.
    QSignalSpy spy(view.get(), &RecogView::si_viewSettingsChanged);
    RecogViewSettings s = settings();
    s.showBeat = false;
    s.showTones = false;
    view->setViewSettings(s);
    // Two flags changed in one call, yet one signal is expected. If checking an action wrote its
    // flag back into the settings, the count would be higher.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(beat->isChecked());
    // The hidden tones action keeps its flag.
    EXPECT_FALSE(tones->isChecked());
    // Back in a mode that offers the tones action, it has to come up unchecked: the flag was
    // changed while the action was hidden and must not have been lost.
    view->setDisplayMode(RecogView::ModeRecog);
    EXPECT_TRUE(tones->isVisible());
    EXPECT_FALSE(tones->isChecked());

    // The action itself writes its one flag.
    spy.clear();
    // trigger() toggles a checkable action. This one is unchecked, so showBeat turns true, while
    // showTones stays false and proves that the other flags are not rewritten.
    beat->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(settings().showBeat);
    EXPECT_FALSE(settings().showTones);
    EXPECT_GT(view->showBackgrMenu()->updateCount(), 0);
}

// ---------------------------------------------------------------- split

TEST_F(RecogViewTest, SplitMovesTurnPixelHeightsIntoStretches)
{
    // The defaults are a plain ratio of 2 to 1. After the first move the same two values hold
    // pixel heights, which work equally well as stretches.
    EXPECT_EQ(view->splitTop(), 2);
    EXPECT_EQ(view->splitBottom(), 1);
    // The heights read below exist only once the view has been shown and its layout events have
    // been processed.
    view->show();
    QApplication::processEvents();
    const int top = view->pictureStack()->height();
    const int bottom = view->scoreWidget()->height();
    ASSERT_GT(top, 0);
    // Fixes the two heights from which the following moves are counted. Each offset is measured
    // from this start and not from the previous move, so the later expectations don't include the
    // first 30 pixels.
    view->on_splitStart();
    view->on_splitMove(30);
    EXPECT_EQ(view->splitTop(), top + 30);
    // Holds only if the score is at least 31 pixels high, since at 30 the result would be 0 and be
    // raised to 1.
    EXPECT_EQ(view->splitBottom(), bottom - 30);
    EXPECT_EQ(view->analysisGrid()->rowStretch(1), top + 30);
    EXPECT_EQ(view->analysisGrid()->rowStretch(5), bottom - 30);
    // Below 2 becomes 1.
    view->on_splitMove(bottom - 1);
    EXPECT_EQ(view->splitBottom(), 1);
    // top + (-top - 5) is -5, and the next move gives exactly 1. Both end at 1, so neither part
    // can reach a stretch of 0 by dragging.
    view->on_splitMove(-top - 5);
    EXPECT_EQ(view->splitTop(), 1);
    view->on_splitMove(-top + 1);
    EXPECT_EQ(view->splitTop(), 1);
    // The split bar's own drag reaches the view.
    QSignalSpy none(view.get(), &RecogView::si_viewSettingsChanged);
    // The spy was created after the moves, so it covers just the end of the drag, which must not
    // announce a change of settings.
    view->on_splitEnd();
    EXPECT_EQ(none.count(), 0);
    // Outside modes 2 and 3 the score row gets no stretch.
    view->setDisplayMode(RecogView::ModeAudioEditTones);
    EXPECT_EQ(view->analysisGrid()->rowStretch(5), 0);
}

TEST_F(RecogViewTest, TogglingTheTempoCurveKeepsTheRightEndOfTheTimeWindow)
{
    // The tempo curve has an effect in this mode only, so the mode must come first.
    view->setDisplayMode(RecogView::ModeBarlines);
    view->show();
    // The mode change keeps the right end itself first; a second change within
    // its 50 ms keeps nothing.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return view->updatesEnabled(); }, 5000));
    // A recording long enough for a window inside it.
    ScrollZoomWidget *bar = view->scrZBar(RecogView::ZoomTime);
    // The longer range is set on the bar alone. The document still has its few frames.
    bar->setTotalX(0.0, 100000.0, ScrollZoomWidget::KeepStart);
    bar->setX1ZoomF(2000.0, 5.0);
    // A window touching the end of the range might keep its right end through the range limit
    // alone, and the test would prove nothing.
    ASSERT_LT(bar->x2(), 100000.0);
    const double x2 = bar->x2();
    RecogViewSettings s = settings();
    s.showTempoCurve = true;
    view->setViewSettings(s);
    // Shows that the delayed step has really been started. Otherwise the wait below would return
    // at once and the comparison could pass without any correction.
    EXPECT_FALSE(view->updatesEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this]() { return view->updatesEnabled(); }, 5000));
    EXPECT_NEAR(bar->x2(), x2, 1e-9);
    EXPECT_EQ(view->scaleTitle()->text(), QString::fromUtf8("↓ Tempo"));
}

// ---------------------------------------------------------------- zoom

TEST_F(RecogViewTest, ZoomPercentsFollowTheVisibleAxes)
{
    // The outputs start at values that differ from the expected ones, so a call that left total or
    // differs untouched would be noticed.
    QVector<int> p;
    int total = 0;
    bool differs = true;
    view->setDisplayMode(RecogView::ModeVoices);
    view->getZoomPercents(p, total, differs);
    // No axis is visible in the voice mode, so there is no mean to form. The value -1 stands for
    // that here, as does -1.0 in totalZoom().
    EXPECT_EQ(total, -1);
    EXPECT_FALSE(differs);
    EXPECT_DOUBLE_EQ(view->totalZoom(), -1.0);

    view->setDisplayMode(RecogView::ModeRecog); // time, pitch and score visible
    view->setAxisZoom(RecogView::ZoomTime, 1.0);
    view->setAxisZoom(RecogView::ZoomPitch, 1.0005);
    view->setAxisZoom(RecogView::ZoomScore, 2.0);
    // The mean over the visible axes: (1.0 + 1.0005 + 2.0) / 3 = 1.3335. The hidden frequency axis
    // must not count, as a fourth value of 1.0 would pull the mean down to about 1.25.
    EXPECT_NEAR(view->totalZoom(), 1.3335, 1e-9);
    view->getZoomPercents(p, total, differs);
    EXPECT_EQ(total, 133);
    // There is one entry per zoom kind, hidden ones included. The pitch factor 1.0005 is 100.05
    // percent and becomes 100.
    EXPECT_EQ(p, (QVector<int>{100, 100, 100, 200}));
    EXPECT_TRUE(differs);

    // Never 0 percent.
    view->setAxisZoom(RecogView::ZoomTime, 0.004);
    view->getZoomPercents(p, total, differs);
    // A factor of 0.004 is 0.4 percent, which would round to 0 and is raised to 1.
    EXPECT_EQ(p[0], 1);
}

TEST_F(RecogViewTest, ZoomIsAnnouncedByTheBarsAndLimitedByEach)
{
    QSignalSpy spy(view.get(), &RecogView::si_zoomChanged);
    view->setAxisZoom(RecogView::ZoomPitch, 2.0);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the zoom kind first and the new factor second.
    EXPECT_EQ(spy[0][0].value<RecogView::ZoomKind>(), RecogView::ZoomPitch);
    EXPECT_NEAR(spy[0][1].toDouble(), 2.0, 1e-9);
    EXPECT_NEAR(view->axisZoom(RecogView::ZoomPitch), 2.0, 1e-9);

    // The factor is limited by the bar nearest its top.
    view->zoomAllAxesBy(10.0);
    // Pitch stands at 2.0 and may reach 9.99, so the wanted factor 10 is cut to 9.99 / 2.0 =
    // 4.995. Time gets the same factor and goes from 1.0 to 4.995, which keeps the ratio between
    // the axes.
    EXPECT_NEAR(view->axisZoom(RecogView::ZoomPitch), 9.99, 1e-9);
    EXPECT_NEAR(view->axisZoom(RecogView::ZoomTime), 4.995, 1e-9);
    // Here each axis gets the same absolute zoom, limited to 9.99 by its bar, so the earlier ratio
    // between the axes is gone.
    view->setAllAxesZoom(50.0);
    for (int k = 0; k < RecogView::NUM_ZOOM_KINDS; ++k)
        EXPECT_NEAR(view->axisZoom(RecogView::ZoomKind(k)), 9.99, 1e-9);
    // Broken values change nothing.
    spy.clear();
    // NaN compares false with every number, so an ordinary range limit doesn't reliably stop it.
    // It has to be turned away like the negative factor and the zero below.
    view->setAxisZoom(RecogView::ZoomTime, std::nan(""));
    view->zoomAllAxesBy(-1.0);
    view->setAllAxesZoom(0.0);
    EXPECT_EQ(spy.count(), 0);
}

// ---------------------------------------------------------------- intensities

TEST_F(RecogViewTest, IntensitiesAreLimitedAndHaveTheirSliderForm)
{
    EXPECT_EQ(RecogView::intensityToSlider(RecogView::IntensBackgr, view->intensity(RecogView::IntensBackgr)), 120);
    EXPECT_EQ(RecogView::intensityToSlider(RecogView::IntensBeat, view->intensity(RecogView::IntensBeat)), 125);
    EXPECT_EQ(RecogView::intensityToSlider(RecogView::IntensTones, view->intensity(RecogView::IntensTones)), 100);
    // The hint's percent at the background default.
    EXPECT_EQ(qRound(120 / 200.0 * 100.0), 60);
    // The ends of the background slider: 200 stands for 10000, the same upper limit that the
    // setter applies further down, and 0 stands for 0.1, not for zero.
    EXPECT_NEAR(RecogView::sliderToIntensity(RecogView::IntensBackgr, 200), 10000.0, 1e-9);
    EXPECT_NEAR(RecogView::sliderToIntensity(RecogView::IntensBackgr, 0), 0.1, 1e-12);

    QSignalSpy spy(view.get(), &RecogView::si_intensityChanged);
    // Too large a value is cut to 10000 and too small a beat value raised to 0.2. Both still
    // change the stored value, so both are announced.
    view->setIntensity(RecogView::IntensBackgr, 50000.0, true);
    EXPECT_DOUBLE_EQ(view->intensity(RecogView::IntensBackgr), 10000.0);
    view->setIntensity(RecogView::IntensBeat, 0.1);
    EXPECT_DOUBLE_EQ(view->intensity(RecogView::IntensBeat), 0.2);
    EXPECT_EQ(spy.count(), 2);
    // The beat intensity is already 0.2 after the limit, so nothing changes and no signal comes,
    // even with true as the third argument. The NaN below is dropped without a signal.
    view->setIntensity(RecogView::IntensBeat, 0.2, true);
    view->setIntensity(RecogView::IntensTones, std::nan(""));
    EXPECT_EQ(spy.count(), 2);
}

// ---------------------------------------------------------------- settings

TEST_F(RecogViewTest, TheBarlineModeSwitchesTheBeatLayersOn)
{
    RecogViewSettings s = settings();
    s.showBeat = s.showBarLines = s.showBeatLines = false;
    view->setViewSettings(s);
    QSignalSpy mode(view.get(), &RecogView::si_displayModeChanged);
    view->setDisplayMode(RecogView::ModeBarlines);
    // Setting the current mode again must stay silent, which is why the count below is 1.
    view->setDisplayMode(RecogView::ModeBarlines);
    EXPECT_EQ(mode.count(), 1);
    // Entering the mode writes the three flags into the settings themselves, so they stay on after
    // the mode is left.
    EXPECT_TRUE(settings().showBeat && settings().showBarLines && settings().showBeatLines);
    view->setDisplayMode(RecogView::ModeAudioEditSpec);
    view->setDisplayMode(RecogView::ModeRecog);
    // The last audio edit mode is remembered after switching to a mode outside audio editing.
    EXPECT_EQ(view->audioEditMode(), RecogView::ModeAudioEditSpec);
}

TEST_F(RecogViewTest, SettersAnnounceAlwaysOrOnChangeAsEachShould)
{
    QSignalSpy forsch(view.get(), &RecogView::si_forschSettingsChanged);
    QSignalSpy sound(view.get(), &RecogView::si_soundSettingsChanged);
    QSignalSpy edit(view.get(), &RecogView::si_toneEditSettingsChanged);
    QSignalSpy rts(view.get(), &RecogView::si_rhythmTScaleStateChanged);
    QSignalSpy line(view.get(), &RecogView::si_lightingTimeLineChanged);
    QSignalSpy lit(view.get(), &RecogView::si_lightingTonesChanged);
    // Each setter gets back the value it already holds, twice. Those that announce every call
    // reach 2, those that compare first stay at 0.
    for (int i = 0; i < 2; ++i) {
        view->setForschSettings(view->forschSettings());
        view->setSoundSettings(view->soundSettings());
        view->setToneEditSettings(view->toneEditSettings());
        view->setRhythmTScaleState(view->rhythmTScaleState());
        view->setLightingTones(view->lightingTones(), view->lightingColor());
    }
    EXPECT_EQ(forsch.count(), 2);
    EXPECT_EQ(sound.count(), 2);
    EXPECT_EQ(edit.count(), 0);
    EXPECT_EQ(rts.count(), 2);
    EXPECT_EQ(lit.count(), 0);
    // A default record with sync off must differ from the one the view holds, or the setter would
    // stay silent.
    ToneEditSettings e;
    e.sync = false;
    view->setToneEditSettings(e);
    EXPECT_EQ(edit.count(), 1);

    const double d = doc->duration();
    view->setLightingTimeLine(d / 2, true);
    ASSERT_EQ(line.count(), 1);
    EXPECT_DOUBLE_EQ(view->lightingTimeLine(), d / 2);
    // A time past the end of the recording switches the line off, stored as -1.
    view->setLightingTimeLine(d + 1.0, true);
    EXPECT_DOUBLE_EQ(view->lightingTimeLine(), -1.0);
    ASSERT_EQ(line.count(), 2);
    // The third argument of the signal is the previous position, here the d / 2 set before.
    EXPECT_DOUBLE_EQ(line[1][2].toDouble(), d / 2);
    // The line is already off, so -1 is no change. NaN must not cause a signal either.
    view->setLightingTimeLine(-1.0, true);
    view->setLightingTimeLine(std::nan(""), true);
    EXPECT_EQ(line.count(), 2);
}

// ---------------------------------------------------------------- selection

TEST_F(RecogViewTest, TheModeFiltersTheSelectionAndTagsIt)
{
    RecogSel tones;
    tones.setTones({RecogSelTone{0, 1}});
    QSignalSpy spy(view.get(), &RecogView::si_selectionChanged);
    view->setSelection(tones);
    ASSERT_TRUE(view->selection().isTones());
    // The view stamps the selection with the mode in which it was set. The caller's own object has
    // no part in this.
    EXPECT_EQ(RecogView::selectionTag(view->selection()), int(RecogView::ModeRecog));
    EXPECT_EQ(spy.count(), 1);
    // The stored selection now carries a tag that this one lacks, yet it counts as equal and
    // nothing is announced.
    view->setSelection(tones);
    EXPECT_EQ(spy.count(), 1);
    // Outside modes 2 and 3 a tone selection is emptied, its anchor kept.
    const RecogSel before = view->selection();
    view->setDisplayMode(RecogView::ModeAudioEditTones);
    EXPECT_TRUE(view->selection().isEmpty());
    EXPECT_EQ(view->selection().anchorVoice, before.anchorVoice);
    EXPECT_EQ(view->selection().anchorTime, before.anchorTime);
    // An emptied selection is not a fresh one: besides the anchor it carries the tag of the new
    // mode.
    EXPECT_EQ(RecogView::selectionTag(view->selection()), int(RecogView::ModeAudioEditTones));
}

// ---------------------------------------------------------------- stored state

TEST_F(RecogViewTest, StoredStateIsValidNotFullAndRestoresSettingsOnly)
{
    RecogViewGuiData g = qvariant_cast<RecogViewGuiData>(view->guiData());
    EXPECT_TRUE(g.valid);
    EXPECT_FALSE(g.full);
    EXPECT_EQ(g.zooms.size(), 4);
    EXPECT_EQ(g.intensities.size(), 3);
    EXPECT_EQ(g.scrollPos.size(), 4);

    // Not full: view and sound settings only.
    g.displayMode = RecogView::ModeAudioEditSpec;
    g.zooms = {3, 3, 3, 3};
    g.splitTop = 7;
    g.viewSettings.showOnsets = true;
    // Negated so that the restore has something to change, whatever the default is.
    g.soundSettings.metronome = !view->soundSettings().metronome;
    QSignalSpy sound(view.get(), &RecogView::si_soundSettingsChanged);
    view->setGuiData(QVariant::fromValue(g));
    EXPECT_EQ(view->displayMode(), RecogView::ModeRecog);
    EXPECT_NEAR(view->axisZoom(RecogView::ZoomTime), 1.0, 1e-9);
    EXPECT_EQ(view->splitTop(), 2);
    EXPECT_TRUE(view->viewSettings().showOnsets);
    EXPECT_EQ(view->soundSettings().metronome, g.soundSettings.metronome);
    EXPECT_EQ(sound.count(), 1);

    // Invalid records and other types change nothing.
    view->setGuiData(QVariant(QStringLiteral("anything")));
    view->setGuiData(QVariant::fromValue(RecogViewGuiData()));
    EXPECT_EQ(sound.count(), 1);
}

TEST_F(RecogViewTest, AFullRecordRestoresEverythingAndTheWindowStartsLater)
{
    RecogViewGuiData g = qvariant_cast<RecogViewGuiData>(view->guiData());
    g.full = true;
    g.displayMode = RecogView::ModePostprocessing;
    g.audioEditMode = RecogView::ModeAudioEditSpec;
    // Six values for four axes: the last two have no axis and must be ignored.
    g.zooms = {2, 3, 4, 5, 6, 7};
    // One value short: the tones intensity keeps its default of 0.5. The beat value 0.1 lies below
    // the limit and becomes 0.2.
    g.intensities = {1000, 0.1};
    g.splitTop = 5;
    // Below the smallest stretch, so it is raised to 1 as in a split move.
    g.splitBottom = 0;
    // The short document's time window is longer than the recording and
    // stays at its start; the pitch and score windows move.
    g.scrollPos = {3, 20, 0, 7};
    QSignalSpy intens(view.get(), &RecogView::si_intensityChanged);
    view->setGuiData(QVariant::fromValue(g));
    EXPECT_EQ(view->displayMode(), RecogView::ModePostprocessing);
    EXPECT_EQ(view->audioEditMode(), RecogView::ModeAudioEditSpec);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(view->axisZoom(RecogView::ZoomKind(k)), k + 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(view->intensity(RecogView::IntensBackgr), 1000.0);
    EXPECT_DOUBLE_EQ(view->intensity(RecogView::IntensBeat), 0.2);
    EXPECT_DOUBLE_EQ(view->intensity(RecogView::IntensTones), 0.5);
    // Background and beat change, while tones had no entry in the record and sends nothing.
    EXPECT_EQ(intens.count(), 2);
    EXPECT_EQ(view->splitTop(), 5);
    EXPECT_EQ(view->splitBottom(), 1);
    // Toggling the tempo curve keeps updates off until a delayed step is done. After a restore
    // they must be on at once.
    EXPECT_TRUE(view->updatesEnabled());
    // One single shot sets all window starts.
    ASSERT_TRUE(QTest::qWaitFor(
        [this]() { return std::abs(view->scrZBar(RecogView::ZoomPitch)->x1() - 20.0) < 1e-9; }, 5000));
    // Only the pitch bar was waited for. Checking the others right away relies on the window
    // starts being set together.
    EXPECT_NEAR(view->scrZBar(RecogView::ZoomTime)->x1(), 0.0, 1e-9);
    EXPECT_NEAR(view->scrZBar(RecogView::ZoomPitch)->x1(), 20.0, 1e-9);
    EXPECT_NEAR(view->scrZBar(RecogView::ZoomScore)->x1(), 7.0, 1e-9);
}

// ---------------------------------------------------------------- a real one-frame recording

TEST(RecogViewOfRecording, AOneFrameRecordingIsShown)
{
    const QString dir = makeTempDir("recogview");
    const QString wav = dir + "/short.wav";
    // Needs the sox tool. It writes 0.1 s of a mono 440 Hz sine, which is 4410 samples at 44100
    // Hz.
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", "0.1", "sine", "440"}));
    QString err;
    std::unique_ptr<RecogDoc> doc = newProject(wav, &err);
    ASSERT_TRUE(doc) << err.toStdString();
    ASSERT_GE(doc->frameCount(), 1);
    // Declared after doc, so the view is destroyed first and never outlives its document.
    RecogView view(doc.get());
    view.resize(1400, 900);
    for (int m = 0; m <= RecogView::ModeAudioEditSpec; ++m) {
        view.setDisplayMode(RecogView::DisplayMode(m));
        view.show();
        QApplication::processEvents();
        // grab() paints the whole view, so the drawing code of each mode runs on the very short
        // recording. The width is in device pixels and equals 1400 only at a pixel ratio of 1.
        const QImage img = view.grab().toImage();
        EXPECT_EQ(img.width(), 1400);
    }
    double from = 0, to = 0;
    view.setDisplayMode(RecogView::ModeRecog);
    EXPECT_TRUE(view.visibleTimeRange(from, to, 0.0));
    EXPECT_DOUBLE_EQ(from, 0.0);
    // The time window may be longer than this recording, but the reported range has to end with
    // the recording.
    EXPECT_LE(to, doc->duration());
    EXPECT_GT(view.semitonePix(), 0.0);
    EXPECT_DOUBLE_EQ(view.scrZBar(RecogView::ZoomTime)->totalEnd(), doc->frameCount());
}

} // namespace
