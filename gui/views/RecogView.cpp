/*
 * Puts together the widget that shows one recognised piece of music as voices, picture, beat bar
 * and score, and keeps their shared state: display mode, zooms, intensities, settings and
 * selection. Four scroll bars own zoom and scroll position; each update they signal rebuilds the
 * pixel scales, with which the conversions between time, pitch, frequency and widget coordinates
 * work. State is changed through setters that store first, then refresh layout and actions where
 * needed, then emit a signal. Mode, settings and document changes all end in setSelection, which
 * drops what the current mode cannot show. Construction order matters, since the sub-widgets
 * receive the bars and updateLayout touches nearly every widget.
 */
#include "RecogView.h"

#include <QAction>
#include <QApplication>
#include <QEasingCurve>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "BeatWidget.h"
#include "CLogScale.h"
#include "DisplayManager.h"
#include "IconManager.h"
#include "ObjManager.h"
#include "ProgramClock.h"
#include "Rounding.h"
#include "ScoreSignatureWidget.h"
#include "ScoreWidget.h"
#include "ScrollZoomClientWidget.h"
#include "ScrollZoomWidget.h"
#include "SpecScaleWidget.h"
#include "SpecWidget.h"
#include "SplitWidget.h"
#include "TempoScaleWidget.h"
#include "TonePitchWidget.h"
#include "ToneScaleWidget.h"
#include "ToneWidget.h"
#include "ToolsGui.h"
#include "gui/app/Gui.h"
#include "gui/managers/GuiDocManager.h"
#include "gui/panels/DisplayModeBar.h"
#include "gui/panels/ShowBackgrMenu.h"
#include "gui/panels/ShowBeatMenu.h"
#include "gui/panels/ShowTonesMenu.h"
#include "gui/panels/TitleWidget.h"
#include "gui/panels/VoiceWidget.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/sound/SoundManager.h"
#include "wave/CWaveSpectrum.h"
#include "vltHelper/QMenuX.h"
#include "vltHelper/QStackedWidgetX.h"
#include "vltHelper/VltToolsGui.h"

namespace {

// Zoom values that differ by less are the same zoom (rounding of repeated
// multiplications).
constexpr double ZOOM_EPS = 0.001;

// Makes the types known to Qt's meta system by name, so that they can travel in queued signals and
// variants. It runs for each view constructed, which is harmless, since registering a type again
// under the same name has no further effect.
void registerTypes()
{
    qRegisterMetaType<RecogView::DisplayMode>("RecogView::DisplayMode");
    qRegisterMetaType<RecogView::ZoomKind>("RecogView::ZoomKind");
    qRegisterMetaType<RecogView::IntensityKind>("RecogView::IntensityKind");
    qRegisterMetaType<RecogViewSettings>("RecogViewSettings");
    qRegisterMetaType<RecogViewForschSettings>("RecogViewForschSettings");
    qRegisterMetaType<RhythmTScaleState>("RhythmTScaleState");
    qRegisterMetaType<SoundSettings>("SoundSettings");
    qRegisterMetaType<ToneEditSettings>("ToneEditSettings");
    qRegisterMetaType<RecogSel>("RecogSel");
    qRegisterMetaType<QVector<RecogSelTone>>("QVector<RecogSelTone>");
    RecogViewGuiData::registerMetaType();
}

// The half-open range 0..n-1. Kinds often come from an int cast to an enum, so public methods
// check here before they index an array.
bool validKind(int k, int n) { return k >= 0 && k < n; }

// 0 without a kernel or sound manager, which scrollToSelection reads as no sound running.
int soundState()
{
    SoundManager *sm = theKernel ? theKernel->soundManager() : nullptr;
    return sm ? int(sm->soundState()) : 0;
}

// None when the program runs without a Gui object; callers have to check.
GuiDocManager *guiDocManager() { return theGui ? theGui->guiDocManager() : nullptr; }

// Help texts of the picture title by display mode.
QString pictureHelp(int mode)
{
    switch (mode) {
    case RecogView::ModeBarlines:
        return RecogView::tr("<p>Der <b>Tonteppich</b> zeigt das Tongewebe in der Musik.</p><p>Außerdem sehen Sie "
                             "<b>Taktstriche</b> und <b>Schläge</b>, die Sie durch die Marken in der unteren "
                             "Leiste beeinflussen können.</p>");
    case RecogView::ModeRecog:
    case RecogView::ModePostprocessing:
        return RecogView::tr(
            "<p>Der <b>Tonteppich</b> ist eine passive Hintergrundgrafik, die das Tongewebe in der Musik "
            "zeigt.</p><p>Auf ihm liegen die <b>erkannten Töne</b> (Tonkästchen): Dies sind Objekte, die "
            "veränderbar sind (durch die Erkennung oder Nachbearbeitung). Sie haben einen zeitlichen Anfang "
            "und Ende und entsprechen dem angezeigten Notenbild.</p>");
    case RecogView::ModeAudioEditTones:
        return RecogView::tr("<p>Der <b>Tonteppich</b> zeigt das Tongewebe in der Musik.</p><p>Sie können "
                             "<b>Boxen</b> auf den Tonteppich legen, um den Klang zu verändern.</p>");
    case RecogView::ModeAudioEditSpec:
        return RecogView::tr("<p>Das <b>Spektrum</b> zeigt den Klang in der Musik (zeigt im Unterschied zum "
                             "Tonteppich auch Obertöne).</p><p>Sie können <b>Boxen</b> auf das Spektrum legen, "
                             "um den Klang zu verändern.</p>");
    }
    // Reached for modes without a case, ModeVoices among them: the title then gets an empty help
    // text.
    return QString();
}

// Maps slider positions (x, from 0 to intensitySliderMax()) to intensities (y). Only IntensBackgr
// is logarithmic, and a logarithm needs a minimum above zero. On a linear kind from 0.2 to 1.0 the
// middle of the slider is 0.6.
CLogScale intensityScale(int kind)
{
    CLogScale s;
    s.setLog(kind == RecogView::IntensBackgr);
    s.init(0.0, RecogView::intensitySliderMax(), RecogView::minIntensity(RecogView::IntensityKind(kind)),
           RecogView::maxIntensity(RecogView::IntensityKind(kind)));
    return s;
}

} // namespace

// ---------------------------------------------------------------- construction

RecogView::RecogView(RecogDoc *doc, QWidget *parent) : AbstractView(doc, parent)
{
    registerTypes();
    // 1. the selection, valid for the mode, tagged, with its snapshot
    filterSelection(m_selection);
    // The snapshot is what setSelection later compares with, so that an edit of the selected tones
    // counts as a change even when the selection itself stays equal.
    if (doc)
        m_selContent.assign(m_selection, *doc);

    // 2. the lane table
    m_laneTable = new LaneTable(doc, this);
    m_laneTable->rebuild();

    // 3. connections
    if (doc) {
        // Document signals are connected only when there is a document; a view without one keeps
        // its initial scales, because updateTotalRanges and updateScales return at once.
        connect(doc, &AbstractDoc::si_changed, this, &RecogView::on_docChanged);
        connect(doc, &RecogDoc::si_playCursorChanged, this, [this](double t, double) { on_playCursorChanged(t); });
        if (doc->editor())
            connect(doc->editor(), &RecogEditor::si_finishingChanged, this, &RecogView::on_docFinishingChanged);
    }
    if (GuiDocManager *gdm = guiDocManager())
        connect(gdm, &GuiDocManager::si_currViewChanged, this, &RecogView::on_currViewChanged);

    // 4. the display actions
    createActions();

    // 5. the four bars
    static const int UNDER_ZOOM[NUM_ZOOM_KINDS] = {1, 2, 2, 1};
    // The bars are made in the order of ZoomKind. The stored zoom is set before si_update is
    // connected, and the bar enters m_bars last; on_scrZUpdate ignores updates for as long as the
    // last bar is missing.
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k) {
        auto *bar = new ScrollZoomWidget(this);
        bar->setObjectName(QStringLiteral("scrZBar%1").arg(k));
        bar->setOrientation(axisOrientation(k));
        bar->setUnderZoom(UNDER_ZOOM[k]);
        Gui::configScrZoom(bar);
        bar->setX1ZoomF(0.0, m_zooms[k]);
        connect(bar, &ScrollZoomWidget::si_update, this, &RecogView::on_scrZUpdate);
        m_bars[k] = bar;
    }
    // First the total ranges, then the scales, because the scales are computed from the pixel
    // geometry of the bars.
    updateTotalRanges();
    updateScales();

    // 6. the sub-widgets
    m_voiceWidget = new VoiceWidget(this);
    // The bars must exist by now: their pointers are handed over here and not renewed later. The
    // picture, beat and score widgets share the one time bar, which keeps them in step
    // horizontally.
    m_toneWidget = new ToneWidget(this, m_bars[ZoomTime], m_bars[ZoomPitch]);
    m_toneScaleWidget = new ToneScaleWidget(this, m_bars[ZoomPitch]);
    m_tempoScaleWidget = new TempoScaleWidget(this, m_bars[ZoomPitch]);
    m_tonePitchWidget = new TonePitchWidget(this, m_bars[ZoomPitch]);
    m_specWidget = new SpecWidget(this, m_bars[ZoomTime], m_bars[ZoomFrq]);
    m_specScaleWidget = new SpecScaleWidget(this, m_bars[ZoomFrq]);
    m_beatWidget = new BeatWidget(this, m_bars[ZoomTime]);
    // Made without a parent, like the titles, the stacks and the split bar; adding it to the grid
    // below makes it a child of the analysis area, which then owns it.
    m_beatLWidget = new QFrame;
    m_beatLWidget->setObjectName(QStringLiteral("beatLWidget"));
    m_beatRWidget = new QFrame;
    m_beatRWidget->setObjectName(QStringLiteral("beatRWidget"));
    m_scoreWidget = new ScoreWidget(this, m_bars[ZoomTime], m_bars[ZoomScore]);
    m_scoreSignatureWidget = new ScoreSignatureWidget(this, m_bars[ZoomScore]);

    // 7. the title bars
    m_toneSpecTitle = new TitleWidget;
    m_toneSpecTitle->setObjectName(QStringLiteral("toneSpecTitleW"));
    // The actions must have been created before, as the title bar takes them over in the order of
    // DisplayAction.
    for (QAction *a : m_actions)
        m_toneSpecTitle->addAction(a, true);
    m_scaleTitle = new TitleWidget;
    m_scaleTitle->setObjectName(QStringLiteral("scaleTitleW"));
    m_pitchRangeTitle = new TitleWidget;
    m_pitchRangeTitle->setObjectName(QStringLiteral("pitchRangeTitleW"));
    m_beatTitle = new TitleWidget;
    m_beatTitle->setObjectName(QStringLiteral("beatTitleW"));
    m_scoreTitle = new TitleWidget;
    m_scoreTitle->setObjectName(QStringLiteral("scoreTitleW"));

    // 8. the split bar
    m_splitWidget = new SplitWidget;
    m_splitWidget->setObjectName(QStringLiteral("splitWidget"));
    connect(m_splitWidget, &SplitWidget::si_splitStart, this, &RecogView::on_splitStart);
    connect(m_splitWidget, &SplitWidget::si_splitMove, this, &RecogView::on_splitMove);
    connect(m_splitWidget, &SplitWidget::si_splitEnd, this, &RecogView::on_splitEnd);

    // 9. the stacks
    m_pictureStack = new VltHelper::QStackedWidgetX;
    m_pictureStack->setObjectName(QStringLiteral("pictureStack"));
    m_pictureStack->addWidget(m_toneWidget);
    m_pictureStack->addWidget(m_specWidget);
    m_scaleStack = new VltHelper::QStackedWidgetX;
    m_scaleStack->setObjectName(QStringLiteral("scaleStack"));
    m_scaleStack->addWidget(m_toneScaleWidget);
    m_scaleStack->addWidget(m_tempoScaleWidget);
    m_scaleStack->addWidget(m_specScaleWidget);
    m_scaleStack->setSizeFollowsCurrent(true);
    m_rightBarStack = new VltHelper::QStackedWidgetX;
    m_rightBarStack->setObjectName(QStringLiteral("rightBarStack"));
    m_rightBarStack->addWidget(m_bars[ZoomPitch]);
    m_rightBarStack->addWidget(m_bars[ZoomFrq]);
    m_rightBarStack->setSizeFollowsCurrent(true);

    // 10. the analysis area
    m_container = new QWidget;
    m_container->setObjectName(QStringLiteral("analysisArea"));
    m_grid = new QGridLayout(m_container);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    // Columns: 0 scales, 1 pitch ranges, 2 the pictures, 3 the vertical bars. Rows: 0 titles, 1
    // picture, 2 and 3 beat bar with title, 4 split bar, 5 and 6 score with title, 7 time bar.
    // applySplit addresses rows 1 and 5 by number, so moving a row means changing it there too.
    m_grid->addWidget(m_scaleTitle, 0, 0);
    m_grid->addWidget(m_pitchRangeTitle, 0, 1);
    m_grid->addWidget(m_toneSpecTitle, 0, 2, 1, 2);
    m_grid->addWidget(m_scaleStack, 1, 0);
    m_grid->addWidget(m_tonePitchWidget, 1, 1);
    m_grid->addWidget(m_pictureStack, 1, 2);
    m_grid->addWidget(m_rightBarStack, 1, 3);
    m_grid->addWidget(m_beatLWidget, 2, 0, 1, 2);
    m_grid->addWidget(m_beatWidget, 2, 2);
    m_grid->addWidget(m_beatRWidget, 2, 3);
    m_grid->addWidget(m_beatTitle, 3, 0, 1, 4);
    m_grid->addWidget(m_splitWidget, 4, 0, 1, 4);
    m_grid->addWidget(m_scoreSignatureWidget, 5, 0, 1, 2);
    m_grid->addWidget(m_scoreWidget, 5, 2);
    m_grid->addWidget(m_bars[ZoomScore], 5, 3);
    m_grid->addWidget(m_scoreTitle, 6, 0, 1, 4);
    m_grid->addWidget(m_bars[ZoomTime], 7, 0, 1, 4);
    // Only the picture column takes extra width. Tone picture, spectrum, beat bar and score all
    // sit in it, so they stay equally wide and one time scale fits them all.
    m_grid->setColumnStretch(2, 1);

    // 11. the splitter
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("recogSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_voiceWidget);
    m_splitter->addWidget(m_container);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 2);

    // 12. the view's layout with the display-mode tool bar above
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a Gui or display manager the view simply has no tool bar, and the splitter fills the
    // whole height.
    if (DisplayManager *dm = theGui ? theGui->displayManager() : nullptr) {
        m_displayModeBar = dm->createDisplayModeBar(this);
        layout->addWidget(m_displayModeBar);
    }
    layout->addWidget(m_splitter, 1);

    // 13.
    updateLayout(false);
    updateActions();
    // A click gives the view the keyboard focus; the Tab key does not lead to it.
    setFocusPolicy(Qt::ClickFocus);
    if (theGui)
        connect(theGui, &Gui::si_timer, this, &RecogView::on_timer);
}

// The lane table is also a child of the view. Deleting it by hand takes it off the list of
// children, so QObject does not delete it a second time.
RecogView::~RecogView()
{
    // The popups belong to the widget actions of their menus, which go with
    // the view's children.
    delete m_laneTable;
    m_laneTable = nullptr;
}

// Builds the display actions from a table. A toggle calls its slot, which changes one flag in a
// copy of the settings and passes it to setViewSettings; from there updateActions sets the check
// mark back with signals blocked, so the circle closes without a loop.
void RecogView::createActions()
{
    struct Row
    {
        const char *text;
        const char *icon;
        const char *tip;
        void (RecogView::*slot)(bool);
    };
    // Rows and popups are in the order of DisplayAction, because m_actions is indexed with it
    // (ActBackgr, ActTones). The texts are only marked for translation here and translated by tr()
    // when the action is made, since the table is static and built once.
    static const Row ROWS[NUM_DISPLAY_ACTIONS] = {
        {QT_TR_NOOP("Anzeige &Tonteppich"), "specCarpet", QT_TR_NOOP("Anzeige-Einstellungen zum Tonteppich"),
         &RecogView::on_actShowBackgr},
        {QT_TR_NOOP("Anzeige Ta&ktelemente"), "beat", QT_TR_NOOP("Anzeige-Einstellungen zu den Taktelementen"),
         &RecogView::on_actShowBeat},
        {QT_TR_NOOP("Anzeige &erkannte Töne"), "tones", QT_TR_NOOP("Anzeige-Einstellungen zu den erkannten Tönen"),
         &RecogView::on_actShowTones},
    };
    m_showBackgrMenu = new ShowBackgrMenu;
    m_showBeatMenu = new ShowBeatMenu;
    m_showTonesMenu = new ShowTonesMenu;
    QWidget *popups[NUM_DISPLAY_ACTIONS] = {m_showBackgrMenu, m_showBeatMenu, m_showTonesMenu};
    IconManager *icons = theGui ? theGui->iconManager() : nullptr;
    for (int i = 0; i < NUM_DISPLAY_ACTIONS; ++i) {
        auto *a = new QAction(tr(ROWS[i].text), this);
        a->setCheckable(true);
        if (icons)
            a->setIcon(icons->icon(QString::fromLatin1(ROWS[i].icon)));
        a->setStatusTip(tr(ROWS[i].tip));
        a->setMenu(VltHelper::createWidgetMenu(popups[i], this));
        connect(a, &QAction::toggled, this, ROWS[i].slot);
        m_actions[i] = a;
    }
}

// None when the view has no document or one of another type; nearly every method here tests for
// that.
RecogDoc *RecogView::recogDoc() const { return qobject_cast<RecogDoc *>(doc()); }

DisplayModeBar *RecogView::displayModeBar() const { return m_displayModeBar; }

ScrollZoomWidget *RecogView::scrZBar(ZoomKind kind) const
{
    return validKind(kind, NUM_ZOOM_KINDS) ? m_bars[kind] : nullptr;
}

QAction *RecogView::displayAction(DisplayAction which) const
{
    return validKind(which, NUM_DISPLAY_ACTIONS) ? m_actions[which] : nullptr;
}

LaneTable::Pair RecogView::laneOf(int voice, int tone, bool quantised) const
{
    return quantised ? m_laneTable->quantLane(voice, tone) : m_laneTable->frameLane(voice, tone);
}

int RecogView::staffClef(int staff) const { return m_voiceWidget ? m_voiceWidget->staffClef(staff) : 0; }

void RecogView::setStaffClef(int staff, int clef)
{
    if (m_voiceWidget)
        m_voiceWidget->setStaffClef(staff, clef);
}

// ---------------------------------------------------------------- layout

void RecogView::updateLayout(bool keepRightEnd)
{
    // Arranges the widgets for the mode and the settings. With keepRightEnd, the time at the right
    // edge stays in place although the picture may change its width: painting is frozen, the right
    // end remembered, and the bar moved back a little later. If updates are already off, an outer
    // call (setGuiData, or setDisplayMode on its way through setViewSettings) is in charge of
    // that, and this call must not arrange a second thaw.
    double rememberedX2 = 0.0;
    if (keepRightEnd && updatesEnabled()) {
        setUpdatesEnabled(false);
        rememberedX2 = m_bars[ZoomTime]->x2();
    } else {
        keepRightEnd = false;
    }

    const int m = m_displayMode;
    const RecogViewSettings &s = m_viewSettings;
    const bool tempo = m == ModeBarlines && s.showTempoCurve;
    // Hiding the container hides all four bars with it, so in this mode isAxisVisible is false for
    // every axis and totalZoom gives -1.
    if (m == ModeVoices) {
        m_voiceWidget->show();
        m_container->hide();
    } else {
        const bool spec = m == ModeAudioEditSpec;
        const bool score = m == ModeRecog || m == ModePostprocessing;
        const bool beat = m == ModeBarlines || s.barlinesAlways;
        m_voiceWidget->setVisible(s.voicesAlways);
        m_scaleStack->setCurrentWidget(tempo  ? static_cast<QWidget *>(m_tempoScaleWidget)
                                       : spec ? static_cast<QWidget *>(m_specScaleWidget)
                                              : static_cast<QWidget *>(m_toneScaleWidget));
        m_pictureStack->setCurrentWidget(spec ? static_cast<QWidget *>(m_specWidget) : m_toneWidget);
        // The stack hides the other bar. This is how isAxisVisible, and with it the mean zoom,
        // counts either pitch or frequency but not both.
        m_rightBarStack->setCurrentWidget(m_bars[spec ? ZoomFrq : ZoomPitch]);
        m_tonePitchWidget->setVisible(m == ModeRecog);
        m_pitchRangeTitle->setVisible(m == ModeRecog);
        m_beatWidget->setVisible(beat);
        m_beatLWidget->setVisible(beat);
        m_beatRWidget->setVisible(beat);
        m_beatTitle->setVisible(m == ModeBarlines);
        m_splitWidget->setVisible(score);
        m_scoreSignatureWidget->setVisible(score);
        m_scoreWidget->setVisible(score);
        m_bars[ZoomScore]->setVisible(score);
        m_scoreTitle->setVisible(score);
        applySplit();
        // Shown last, so that on leaving ModeVoices the area appears with its parts already
        // chosen.
        m_container->show();
    }

    m_toneSpecTitle->setText(m == ModeBarlines                            ? tr("↓ Tonteppich und Schläge")
                             : (m == ModeRecog || m == ModePostprocessing) ? tr("↓ Tonteppich und erkannte Töne")
                             : m == ModeAudioEditSpec                      ? tr("↓ Spektrum")
                                                                           : tr("↓ Tonteppich"));
    m_scaleTitle->setText(tempo ? tr("↓ Tempo") : m == ModeAudioEditSpec ? tr("↓ Frequenz") : tr("↓ Tonhöhe"));
    m_pitchRangeTitle->setText(tr("↓ ...bereiche"));
    m_beatTitle->setText(tr("↑ Schlagmarken"));
    m_scoreTitle->setText(tr("↑ Notenbild"));
    m_toneSpecTitle->setHelpText(pictureHelp(m));
    m_pitchRangeTitle->setHelpText(
        tr("<p><b>Tonhöhenbereiche</b> der Stimmen</p><p>Helfen Sie Trellune bei der Aufteilung der Töne auf die "
           "Stimmen, indem Sie die Bereiche sinnvoll anpassen.</p>"));
    m_beatTitle->setHelpText(
        tr("<p>Die <b>Schlagmarken</b> beeinflussen die zeitliche Position der Taktstriche und Schläge.</p>"));
    m_scoreTitle->setHelpText(
        tr("<p>Das <b>Notenbild</b> entsteht aus den erkannten Tönen (Tonkästchen), die Sie im oberen Fenster "
           "sehen.</p><p>Indem Sie dort die Kästchen ändern, passt sich automatisch das Notenbild an - und "
           "umgekehrt.</p>"));

    if (keepRightEnd) {
        // Qt carries out layout changes through later events, so the bar's new length is known
        // only after a short wait. The view as context object cancels the call if it is destroyed
        // before.
        QTimer::singleShot(50, this, [this, rememberedX2]() {
            ScrollZoomWidget *bar = m_bars[ZoomTime];
            // Only the length on view is taken from the new layout: with a remembered end of 1000
            // and 600 units now in view, the start becomes 400. Updates are switched on again
            // below even when the bar is hidden, otherwise the view would stay frozen.
            if (bar->isVisibleTo(this))
                bar->setX1(rememberedX2 - (bar->x2() - bar->x1()));
            setUpdatesEnabled(true);
        });
    }
}

// The two heights serve as stretch factors, so only their ratio counts: 300 and 100 give the
// picture three quarters of the height to be shared. Without a score its row gets 0 and the
// picture takes it all. In ModeVoices nothing is done; updateLayout applies the values on leaving
// it.
void RecogView::applySplit()
{
    if (m_displayMode == ModeVoices)
        return;
    m_grid->setRowStretch(1, m_splitTop);
    m_grid->setRowStretch(5, showsRecogTones() ? m_splitBottom : 0);
}

// Brings texts, check marks and popups in line with mode and settings. To be called after any
// change of what the popups show.
void RecogView::updateActions()
{
    QAction *backgr = m_actions[ActBackgr];
    const bool spec = m_displayMode == ModeAudioEditSpec;
    backgr->setText(spec ? tr("Anzeige &Spektrum") : tr("Anzeige &Tonteppich"));
    backgr->setStatusTip(spec ? tr("Anzeige-Einstellungen zum Spektrum") : tr("Anzeige-Einstellungen zum Tonteppich"));
    const bool flags[NUM_DISPLAY_ACTIONS] = {m_viewSettings.showBackgr, m_viewSettings.showBeat,
                                             m_viewSettings.showTones};
    for (int i = 0; i < NUM_DISPLAY_ACTIONS; ++i) {
        QAction *a = m_actions[i];
        // An empty tool tip makes QAction fall back on its text, set just above for the background
        // action. Without the reset the shortcuts would be appended anew on every call.
        a->setToolTip(QString());
        appendShortcutsToToolTip(a);
        // Otherwise setChecked would emit toggled, whose slot calls setViewSettings and so comes
        // back here in the middle of the loop.
        const bool blocked = a->blockSignals(true);
        a->setChecked(flags[i]);
        a->blockSignals(blocked);
    }
    m_actions[ActTones]->setVisible(showsRecogTones());
    m_showBackgrMenu->updateFromView(this);
    m_showBeatMenu->updateFromView(this);
    m_showTonesMenu->updateFromView(this);
}

// The heights at the start are the base for the whole drag; on_splitMove does not add up single
// steps.
void RecogView::on_splitStart()
{
    m_splitStartTop = m_pictureStack->height();
    m_splitStartBottom = m_scoreWidget->height();
}

void RecogView::on_splitMove(int dy)
{
    // dy counts from the start of the drag: with 300 and 200 at the start, 50 gives 350 and 150.
    // Pulled too far, a side stops at 1, since a stretch of 0 would mean that the row takes no
    // share at all; -400 gives 1 and 600.
    m_splitTop = m_splitStartTop + dy;
    m_splitBottom = m_splitStartBottom - dy;
    if (m_splitTop < 2)
        m_splitTop = 1;
    if (m_splitBottom < 2)
        m_splitBottom = 1;
    applySplit();
}

// Nothing is left to do, as the last move has already set the stretches.
void RecogView::on_splitEnd() {}

// Like the two slots after it, works on a copy of the settings and goes through setViewSettings,
// so that layout, actions, signal and selection follow as for any other change.
void RecogView::on_actShowBackgr(bool bShow)
{
    RecogViewSettings s = m_viewSettings;
    s.showBackgr = bShow;
    setViewSettings(s);
}

void RecogView::on_actShowBeat(bool bShow)
{
    RecogViewSettings s = m_viewSettings;
    s.showBeat = bShow;
    setViewSettings(s);
}

void RecogView::on_actShowTones(bool bShow)
{
    RecogViewSettings s = m_viewSettings;
    s.showTones = bShow;
    setViewSettings(s);
}

// ---------------------------------------------------------------- geometry

void RecogView::updateTotalRanges()
{
    // Sets the full length of each axis in its own unit: time in frames, pitch in 10 units per key
    // (88 keys give 880), frequency in spectrum lines, score in pixels. scrollToSelection must use
    // the same units. On a change of length, time holds its start and the other axes their centre.
    RecogDoc *d = recogDoc();
    if (!d || !m_bars[0])
        return;
    m_bars[ZoomTime]->setTotalX(0.0, d->frameCount(), ScrollZoomWidget::KeepStart);
    m_bars[ZoomPitch]->setTotalX(0.0, 10.0 * d->numKeys(), ScrollZoomWidget::KeepCentre);
    const CWaveSpectrum *spec = d->spectrum(0);
    m_bars[ZoomFrq]->setTotalX(0.0, spec ? spec->numFrqs() : 0, ScrollZoomWidget::KeepCentre);
    // 20 mm more than the system is high. scrollToSelection shifts the staves down by 10 mm, so
    // this leaves 10 mm free above and below.
    m_bars[ZoomScore]->setTotalX(0.0, (d->voiceTable().systemHeight(true, true) + 20.0) * PIX_PER_MM,
                                 ScrollZoomWidget::KeepCentre);
}

void RecogView::updateScales()
{
    // Rebuilds the scales from the pixel geometry of the bars. Each but the tempo scale covers the
    // whole content from 0 to len; the scroll offset is kept apart and taken off in the
    // conversions, so that scrolling alone does not change a scale.
    RecogDoc *d = recogDoc();
    if (!d || !m_bars[0])
        return;
    int offset = 0, end = 0, len = 0;
    m_bars[ZoomTime]->getPixGeometry(offset, end, len);
    m_timeOffset = offset;
    m_timeScale.init(0.0, d->frameCount(), 0.0, len);
    m_bars[ZoomPitch]->getPixGeometry(offset, end, len);
    m_pitchOffset = offset;
    // Runs from high to low because y grows downwards. The half steps centre each key on its
    // pitch: 21 to 108 becomes 20.5 to 108.5, exactly 88 semitones.
    m_pitchScale.init(d->highestPitch() + 0.5, d->lowestPitch() - 0.5, 0.0, len);
    m_bars[ZoomFrq]->getPixGeometry(offset, end, len);
    m_frqOffset = offset;
    const CWaveSpectrum *spec = d->spectrum(0);
    const double top = spec && spec->numFrqs() >= 2 ? spec->maxFrq() + spec->frq(1) : 1.0;
    m_frqScale.init(top, 0.0, 0.0, len);
    int p0 = 0, p1 = 0;
    m_bars[ZoomPitch]->getContentPix(p0, p1);
    // The tempo scale belongs to the visible part and does not scroll, which is why tempoToY takes
    // off no offset. It leaves a fifth free at each end, at most 80 pixels: 0 to 300 gives 60 to
    // 240, 0 to 1000 gives 80 to 920.
    const int m = std::min(80, roundHalfAwaySat(0.2 * (p1 - p0)));
    const int q0 = p0 + m;
    // Keeps the scale at least one pixel long, even when the bar has no height yet.
    const int q1 = std::max(p1 - m, q0 + 1);
    m_tempoScale.init(300.0, 50.0, q0, q1);
}

// Reports zooms that differ from the last known ones. The value is stored before the signal, so a
// slot that calls back in finds nothing left to report.
void RecogView::updateZooms()
{
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k) {
        const double z = m_bars[k]->zoomF();
        if (z != m_zooms[k]) {
            m_zooms[k] = z;
            emit si_zoomChanged(ZoomKind(k), z);
        }
    }
}

// The one place where scrolling and zooming by the bars reach the view. The scales come first, so
// that slots of si_zoomChanged already convert with the new geometry.
void RecogView::on_scrZUpdate()
{
    if (!m_bars[NUM_ZOOM_KINDS - 1])
        return; // still constructing
    updateScales();
    updateZooms();
}

// Goes from seconds over frames to content pixels. With relative, the scroll offset is taken off:
// content pixel 500 at an offset of 200 is widget pixel 300. Without a document, frame 0 is used.
double RecogView::timeToX(double t, bool relative) const
{
    RecogDoc *d = recogDoc();
    const double x = m_timeScale.xToY(d ? d->timeToFrame(t) : 0.0);
    return relative ? x - m_timeOffset : x;
}

// The inverse of timeToX; relative must be the same in both for a round trip.
double RecogView::xToTime(double x, bool relative) const
{
    RecogDoc *d = recogDoc();
    const double f = m_timeScale.yToX(relative ? x + m_timeOffset : x);
    return d ? d->frameToTime(f) : 0.0;
}

double RecogView::timeToFrame(double t) const
{
    RecogDoc *d = recogDoc();
    return d ? d->timeToFrame(t) : 0.0;
}

// Unlike timeToX, this and the following vertical conversions know only widget coordinates; the
// scroll offset is always included.
double RecogView::pitchToY(double pitch) const { return m_pitchScale.xToY(pitch) - m_pitchOffset; }

double RecogView::yToPitch(double y) const { return m_pitchScale.yToX(m_pitchOffset + y); }

double RecogView::frqToY(double hz) const { return m_frqScale.xToY(hz) - m_frqOffset; }

double RecogView::yToFrq(double y) const { return m_frqScale.yToX(m_frqOffset + y); }

double RecogView::tempoToY(double bpm) const { return m_tempoScale.xToY(bpm); }

// Positive, because the lower edge of the lowest key has the larger y. The offset would cancel
// out, so the scale is used directly: 880 pixels for 88 keys give 10.
double RecogView::semitonePix() const
{
    RecogDoc *d = recogDoc();
    const int lo = d ? d->lowestPitch() : 0;
    return m_pitchScale.xToY(lo - 0.5) - m_pitchScale.xToY(lo + 0.5);
}

// Turns the distance of the staff lines from millimetres into pixels at the current zoom; 0
// without a document.
double RecogView::scorePixPerUnit() const
{
    RecogDoc *d = recogDoc();
    return m_bars[ZoomScore]->zoomF() * (d ? d->voiceTable().staffLineDist() : 0.0) * PIX_PER_MM;
}

// With the time bar hidden, gives the whole duration and false. Otherwise the margin, in pixels,
// widens only the right side: offset 200, length 1000 and margin 50 reach to content pixel 1250,
// but never past the end of the piece.
bool RecogView::visibleTimeRange(double &from, double &to, double margin) const
{
    RecogDoc *d = recogDoc();
    const double duration = d ? d->duration() : 0.0;
    ScrollZoomWidget *bar = m_bars[ZoomTime];
    if (!bar->isVisibleTo(this)) {
        from = 0.0;
        to = duration;
        return false;
    }
    from = xToTime(m_timeOffset, false);
    to = std::min(xToTime(m_timeOffset + bar->viewPixLen() + margin, false), duration);
    return true;
}

// ---------------------------------------------------------------- display mode

void RecogView::setDisplayMode(DisplayMode mode)
{
    // The range test relies on ModeVoices being the first mode and ModeAudioEditSpec the last.
    if (mode == m_displayMode || mode < ModeVoices || mode > ModeAudioEditSpec)
        return;
    m_displayMode = mode;
    // Remembers which of the two audio edit modes was used last, also after a change to another
    // mode.
    if (mode == ModeAudioEditTones || mode == ModeAudioEditSpec)
        m_audioEditMode = mode;
    updateLayout(true);
    updateActions();
    emit si_displayModeChanged(mode);
    // ModeBarlines turns on the beat display. setViewSettings runs the layout once more; updates
    // may still be off from the call above, and then no second delayed scroll is started.
    if (mode == ModeBarlines) {
        RecogViewSettings s = m_viewSettings;
        s.showBeat = s.showBarLines = s.showBeatLines = true;
        setViewSettings(s);
    }
    // Filters the selection for the new mode: selected tones go, for instance, when it does not
    // show recognised tones.
    setSelection(m_selection, false, 63);
}

bool RecogView::playsRecognition() const
{
    return m_displayMode == ModeVoices || m_displayMode == ModeRecog || m_displayMode == ModePostprocessing;
}

bool RecogView::showsRecogTones() const
{
    return m_displayMode == ModeRecog || m_displayMode == ModePostprocessing;
}

// ---------------------------------------------------------------- zoom

double RecogView::axisZoom(ZoomKind kind) const
{
    return validKind(kind, NUM_ZOOM_KINDS) ? m_bars[kind]->zoomF() : 1.0;
}

// Ignores zooms that are zero, negative, infinite or not a number. m_zooms is not written here but
// in updateZooms, once the bar has reported its update.
void RecogView::setAxisZoom(ZoomKind kind, double zoom)
{
    if (!validKind(kind, NUM_ZOOM_KINDS) || !std::isfinite(zoom) || zoom <= 0.0)
        return;
    if (zoom != m_zooms[kind])
        m_bars[kind]->setZoomF(zoom);
}

// Each bar in turn may limit the factor before any is zoomed, so the axes keep their ratio: if one
// bar allows only 1.5 of a wanted 2, all get 1.5.
void RecogView::zoomAllAxesBy(double factor)
{
    if (!std::isfinite(factor) || factor <= 0.0)
        return;
    for (ScrollZoomWidget *bar : m_bars)
        factor = bar->clampZoomMul(factor);
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
        setAxisZoom(ZoomKind(k), m_bars[k]->zoomF() * factor);
}

void RecogView::setAllAxesZoom(double zoom)
{
    if (!std::isfinite(zoom) || zoom <= 0.0)
        return;
    // As in zoomAllAxesBy, the limits of all bars are applied first, so that the axes end up with
    // one common zoom.
    for (ScrollZoomWidget *bar : m_bars)
        zoom = bar->clampPpu(zoom);
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
        setAxisZoom(ZoomKind(k), zoom);
}

bool RecogView::isAxisVisible(ZoomKind kind) const
{
    return validKind(kind, NUM_ZOOM_KINDS) && m_bars[kind]->isVisibleTo(this);
}

// The mean over the visible axes: 1.0 and 2.0 give 1.5. With no axis visible it is -1.
double RecogView::totalZoom() const
{
    double sum = 0.0;
    int n = 0;
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k) {
        if (isAxisVisible(ZoomKind(k))) {
            sum += axisZoom(ZoomKind(k));
            ++n;
        }
    }
    return n ? sum / n : -1.0;
}

// Percentages for display, at least 1 each; total is -1 when no axis is visible, and differs is
// then false.
void RecogView::getZoomPercents(QVector<int> &percents, int &total, bool &differs) const
{
    percents.resize(NUM_ZOOM_KINDS);
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
        percents[k] = std::max(1, roundHalfAwaySat(axisZoom(ZoomKind(k)) * 100.0));
    const double t = totalZoom();
    total = -1;
    if (t > 0.0) {
        total = std::max(1, roundHalfAwaySat(t * 100.0));
        // Rounding alone must not make equal zooms look different. An axis at 1.0048 would show
        // 100 and a mean of 1.0052 shows 101; as they are closer than ZOOM_EPS, the axis takes
        // over the 101.
        for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
            if (std::abs(axisZoom(ZoomKind(k)) - t) < ZOOM_EPS)
                percents[k] = total;
    }
    differs = false;
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
        if (isAxisVisible(ZoomKind(k)) && percents[k] != total)
            differs = true;
}

QString RecogView::axisTitle(ZoomKind kind)
{
    switch (kind) {
    case ZoomTime:
        return tr("Zeit");
    case ZoomPitch:
        return tr("Tonhöhe");
    case ZoomFrq:
        return tr("Frequenz");
    case ZoomScore:
        return tr("Notenbild");
    }
    return QString();
}

Qt::Orientation RecogView::axisOrientation(int kind) { return kind == ZoomTime ? Qt::Horizontal : Qt::Vertical; }

// ---------------------------------------------------------------- intensities

double RecogView::minIntensity(IntensityKind kind)
{
    // Index for index the partner of the table in maxIntensity; the ranges are 0.1 to 10000, 0.2
    // to 1 and 0 to 1.
    static const double MIN[NUM_INTENSITY_KINDS] = {0.1, 0.2, 0.0};
    return validKind(kind, NUM_INTENSITY_KINDS) ? MIN[kind] : 0.0;
}

double RecogView::maxIntensity(IntensityKind kind)
{
    static const double MAX[NUM_INTENSITY_KINDS] = {10000.0, 1.0, 1.0};
    return validKind(kind, NUM_INTENSITY_KINDS) ? MAX[kind] : 0.0;
}

int RecogView::intensityToSlider(IntensityKind kind, double value)
{
    // A NaN is caught here, as it could not be rounded to a slider position.
    if (!validKind(kind, NUM_INTENSITY_KINDS) || std::isnan(value))
        return 0;
    return roundHalfAwaySat(intensityScale(kind).yToX(value, true));
}

double RecogView::sliderToIntensity(IntensityKind kind, int slider)
{
    if (!validKind(kind, NUM_INTENSITY_KINDS))
        return 0.0;
    return intensityScale(kind).xToY(slider, true);
}

double RecogView::intensity(IntensityKind kind) const
{
    return validKind(kind, NUM_INTENSITY_KINDS) ? m_intensities[kind] : 0.0;
}

// Only stores the value and refreshes the popups. Callers must have checked the kind, limited the
// value and must emit si_intensityChanged themselves.
void RecogView::storeIntensity(IntensityKind kind, double value)
{
    m_intensities[kind] = value;
    updateActions();
}

void RecogView::setIntensity(IntensityKind kind, double value, bool showHint)
{
    if (!validKind(kind, NUM_INTENSITY_KINDS) || std::isnan(value))
        return;
    // Limits first and compares then, so pushing on beyond the end of the range causes neither
    // hint nor signal. NaN was sorted out before, since it equals nothing and would pass as a
    // change each time.
    value = std::max(std::min(value, maxIntensity(kind)), minIntensity(kind));
    if (value == m_intensities[kind])
        return;
    storeIntensity(kind, value);
    // The hint shows the slider position, not the value: on a linear scale from 0.2 to 1.0 a value
    // of 0.6 appears as about 50%.
    if (showHint && theGui)
        theGui->showInfo(
            tr("Intensität: %1%")
                .arg(roundHalfAwaySat(intensityToSlider(kind, value) / double(intensitySliderMax()) * 100.0)));
    emit si_intensityChanged(kind, value);
}

// ---------------------------------------------------------------- settings

void RecogView::setViewSettings(const RecogViewSettings &settings)
{
    // Runs through even for equal settings, and emits each time. The right end is kept only when
    // the tempo curve was switched, as this can exchange the scale beside the picture;
    // m_prevViewSettings may therefore be renewed only after the comparison.
    m_viewSettings = settings;
    updateLayout(settings.showTempoCurve != m_prevViewSettings.showTempoCurve);
    updateActions();
    m_prevViewSettings = settings;
    emit si_viewSettingsChanged(m_viewSettings);
    // The settings decide as well what may stay selected: without barlinesAlways, selected beat
    // marks are dropped outside ModeBarlines.
    setSelection(m_selection, false, 63);
}

void RecogView::setForschSettings(const RecogViewForschSettings &settings)
{
    m_forschSettings = settings;
    emit si_forschSettingsChanged(m_forschSettings);
}

void RecogView::setSoundSettings(const SoundSettings &settings)
{
    m_soundSettings = settings;
    emit si_soundSettingsChanged(m_soundSettings);
}

void RecogView::setToneEditSettings(const ToneEditSettings &settings)
{
    // Unlike the neighbouring setters, this one stays silent when nothing changed.
    if (settings == m_toneEditSettings)
        return;
    m_toneEditSettings = settings;
    emit si_toneEditSettingsChanged(m_toneEditSettings);
}

void RecogView::setRhythmTScaleState(const RhythmTScaleState &state)
{
    m_rhythmTScaleState = state;
    emit si_rhythmTScaleStateChanged(m_rhythmTScaleState);
}

void RecogView::setLightingTimeLine(double t, bool thick)
{
    RecogDoc *d = recogDoc();
    // Written as a negation so that NaN fails the test too. Everything outside the piece becomes
    // -1, meaning no line: with a duration of 60, both 61 and -5 do. That also lets the comparison
    // below recognise a repeated call.
    if (!(t >= 0.0) || !d || t > d->duration())
        t = -1.0;
    if (t == m_lightingTimeLine && thick == m_lightingThick)
        return;
    const double old = m_lightingTimeLine;
    m_lightingTimeLine = t;
    m_lightingThick = thick;
    emit si_lightingTimeLineChanged(t, thick, old);
}

void RecogView::setLightingTones(const QVector<RecogSelTone> &tones, const QColor &color)
{
    if (tones == m_lightingTones && color == m_lightingColor)
        return;
    m_lightingTones = tones;
    m_lightingColor = color;
    emit si_lightingTonesChanged(m_lightingTones, m_lightingColor);
}

// ---------------------------------------------------------------- selection

int RecogView::selectionTag(const RecogSel &sel)
{
    // The tag is the display mode a selection was made in, kept in extra as a list of exactly one
    // number: [3] gives 3, while an empty list, [1, 2] or another type gives -1. The type is
    // tested as well because toList() also converts some other types.
    const QVariantList l = sel.extra.toList();
    if (sel.extra.type() != QVariant::List || l.size() != 1)
        return -1;
    bool ok = false;
    const int m = l[0].toInt(&ok);
    return ok ? m : -1;
}

void RecogView::tagSelection(RecogSel &sel) const
{
    sel.extra = QVariantList{int(m_displayMode)};
}

// The same condition under which updateLayout shows the beat bar; the two must stay alike, or
// invisible marks could remain selected.
bool RecogView::keepsBeatMarks() const
{
    return m_displayMode == ModeBarlines || (m_displayMode != ModeVoices && m_viewSettings.barlinesAlways);
}

// Clears what the mode does not show. The tag is written last, so an emptied selection carries the
// current mode too.
void RecogView::filterSelection(RecogSel &sel) const
{
    if (sel.isBeatMarks() && !keepsBeatMarks())
        sel.clear();
    if (sel.isTones() && !showsRecogTones())
        sel.clear();
    tagSelection(sel);
}

void RecogView::setSelection(const RecogSel &sel, bool scroll, int scrollFlags)
{
    // The single way to change the selection. Without scroll, it is cut down to what the mode
    // shows. With scroll, it is taken whole, the view is adapted to show it, and only then is it
    // filtered through a nested call.
    RecogDoc *d = recogDoc();
    if (!d)
        return;
    // A copy is needed: callers often pass m_selection itself, which is overwritten further down.
    RecogSel q = sel;
    q.makeValid(*d);
    if (selectionTag(q) < 0)
        tagSelection(q);
    if (!scroll)
        filterSelection(q);
    RecogSelContent r;
    r.assign(q, *d);
    // An equal selection still goes on if its tones were edited meanwhile. This return also ends
    // the nested calls that come by way of setViewSettings.
    if (q == m_selection && r == m_selContent)
        return;
    const CFraction oldAnchor = m_selection.anchorTime;
    if (q != m_selection) {
        m_selection = q;
        emit si_selectionChanged(q);
    }
    // Must be stored before the side effects, whose nested call compares with it.
    m_selContent = r;
    if (scroll) {
        // Passes the member, not q, since a slot of si_selectionChanged may have set another
        // selection by now.
        showSelectionSideEffects(m_selection);
        scrollToSelection(m_selection, scrollFlags);
    }
    // A new selection begins with the visible phase of the tone cursor and starts the blink time
    // anew.
    if (!m_toneCursorBlinkVisible) {
        m_toneCursorBlinkVisible = true;
        emit si_toneCursorBlinkVisibleChanged(true);
    }
    m_lastBlinkTime = getTimeSec();
    // The play cursor follows only when the anchor moved, not on each change of the selected
    // tones.
    if (m_selection.anchorTime != oldAnchor)
        syncPlayCursorToToneCursor();
}

void RecogView::showSelectionSideEffects(const RecogSel &sel)
{
    // Selected beat marks switch the beat bar on where the mode does not show it by itself. In
    // ModeVoices this does not help, and the marks are cleared by the filter below.
    if (sel.isBeatMarks() && !keepsBeatMarks()) {
        RecogViewSettings s = m_viewSettings;
        s.barlinesAlways = true;
        setViewSettings(s);
    }
    setSelection(m_selection, false, 63);
}

void RecogView::scrollToSelection(const RecogSel &sel, int flags)
{
    // The flags choose what is followed: 0x01 beat marks and 0x02 tones in time, 0x08 tones in
    // pitch, 0x10 their staves in the score. The usual 63 contains these but not 0x40.
    RecogDoc *d = recogDoc();
    if (!d)
        return;
    // While sound runs or an object is dragged in any view, the picture must not move away; 0x40
    // scrolls all the same.
    if (!(flags & 0x40) && (soundState() != 0 || ObjManager::dragManager()))
        return;
    ScrollZoomWidget *timeBar = m_bars[ZoomTime];
    ScrollZoomWidget *pitchBar = m_bars[ZoomPitch];
    ScrollZoomWidget *scoreBar = m_bars[ZoomScore];
    // The targets start at the current positions. A bar for which nothing is computed keeps its
    // value and is not animated at the end.
    double tx = timeBar->x1(), px = pitchBar->x1(), sx = scoreBar->x1();
    const bool recogMode = showsRecogTones();
    const BeatTab &bt = d->beatTab();
    auto frameOfRhythm = [&](const CFraction &f) { return d->timeToFrame(bt.rhythmTToTime(f.toDouble())); };

    if ((flags & 0x01) && sel.isBeatMarks() && !sel.beatMarks.isEmpty()) {
        const QVector<BeatTabMark> &marks = bt.marks();
        // First and last mark stand for the whole range, which needs the indexes in ascending
        // order. They are checked against the table before use.
        const int a = sel.beatMarks.first(), b = sel.beatMarks.last();
        if (a >= 0 && b < marks.size())
            timeBar->calcX1ToShow(marks[a].tick, marks[b].tick, tx, true, 50);
    }
    if ((flags & 0x02) && sel.isTones() && !sel.tones.isEmpty()) {
        double from = m_soundSettings.quantised ? frameOfRhythm(sel.minStartTime(*d)) : sel.minStartFrame(*d);
        double to = m_soundSettings.quantised ? frameOfRhythm(sel.maxEndTime(*d)) : sel.maxEndFrame(*d);
        // In these modes the score shows the quantised times below the picture, so both ranges
        // should be in sight: 100 to 200 played and 95 to 190 quantised give 95 to 200.
        if (recogMode) {
            from = std::min(from, frameOfRhythm(sel.minQuantStartTime(*d)));
            to = std::max(to, frameOfRhythm(sel.maxQuantEndTime(*d)));
        }
        timeBar->calcX1ToShow(from, to, tx, true, 50);
    }
    if ((flags & 0x08) && sel.isTones() && !sel.tones.isEmpty() && recogMode && m_viewSettings.showTones) {
        // Converts pitches to the units of the pitch bar, counted from the top. With 108 as the
        // highest pitch, tones from 60 to 64 cover (108.5 - 64.5) * 10 = 440 to (108.5 - 59.5) *
        // 10 = 490.
        const double hi = d->highestPitch() + 0.5;
        pitchBar->calcX1ToShow((hi - (sel.maxPitch(*d) + 0.5)) * 10.0, (hi - (sel.minPitch(*d) - 0.5)) * 10.0, px,
                               true, 50);
    }
    if ((flags & 0x10) && sel.isTones() && !sel.tones.isEmpty() && recogMode) {
        const VoiceTable &vt = d->voiceTable();
        // From the staff of the lowest voice to that of the highest. vi only takes up the second
        // result of staffOfVoice and is not used.
        int s0 = 0, s1 = 0, vi = 0;
        vt.staffOfVoice(sel.minVoice(*d), s0, vi);
        vt.staffOfVoice(sel.maxVoice(*d), s1, vi);
        if (s0 >= 0 && s1 >= 0 && s0 < vt.numStaves() && s1 < vt.numStaves()) {
            double top0 = 0, bottom0 = 0, top1 = 0, bottom1 = 0;
            vt.staffYRange(s0, top0, bottom0, true);
            vt.staffYRange(s1, top1, bottom1, true);
            scoreBar->calcX1ToShow((top0 + 10.0) * PIX_PER_MM, (bottom1 + 10.0) * PIX_PER_MM, sx, true, 50);
        }
    }
    // 0x04 and 0x20 follow the tone cursor, which is never on here.
    const QEasingCurve curve(QEasingCurve::OutQuad);
    // Only bars with a new target are moved, so an animation is not started for nothing.
    if (tx != timeBar->x1())
        timeBar->animateX1(tx, 0.5, curve);
    if (px != pitchBar->x1())
        pitchBar->animateX1(px, 0.5, curve);
    if (sx != scoreBar->x1())
        scoreBar->animateX1(sx, 0.5, curve);
}

void RecogView::showDocSelection(RecogDoc *doc, const RecogSel &sel)
{
    GuiDocManager *gdm = guiDocManager();
    if (!doc || !gdm)
        return;
    // Prefers the current view of the document. If the selection was made in another mode, the
    // first view showing that mode is made current instead; if there is none, the current view
    // takes the selection and adapts as far as it can.
    auto *view = qobject_cast<RecogView *>(gdm->currViewOfDoc(doc));
    const int tag = selectionTag(sel);
    if (view && tag >= 0 && tag != view->displayMode()) {
        for (AbstractView *v : gdm->viewsOfDoc(doc)) {
            auto *rv = qobject_cast<RecogView *>(v);
            if (rv && rv->displayMode() == tag) {
                gdm->setCurrView(rv);
                view = rv;
                break;
            }
        }
    }
    if (view)
        view->setSelection(sel, true, 63);
}

// ---------------------------------------------------------------- stored state

QVariant RecogView::guiData() const
{
    // All fields are filled, but full stays false, and with that setGuiData takes over only view
    // and sound settings. For a complete restore, full has to be set in the data afterwards.
    RecogViewGuiData g;
    g.valid = true;
    g.full = false;
    g.displayMode = m_displayMode;
    g.audioEditMode = m_audioEditMode;
    // Zooms and positions are stored in the order of ZoomKind, by which setGuiData assigns them
    // again.
    for (ScrollZoomWidget *bar : m_bars) {
        g.zooms.append(bar->zoomF());
        g.scrollPos.append(bar->x1());
    }
    for (double v : m_intensities)
        g.intensities.append(v);
    g.viewSettings = m_viewSettings;
    g.soundSettings = m_soundSettings;
    g.selection = m_selection;
    g.toneEditSettings = m_toneEditSettings;
    g.splitterState = m_splitter->saveState();
    g.splitTop = m_splitTop;
    g.splitBottom = m_splitBottom;
    return QVariant::fromValue(g);
}

void RecogView::setGuiData(const QVariant &data)
{
    const RecogViewGuiData g = qvariant_cast<RecogViewGuiData>(data);
    // Data that guiData or its like has not marked as valid changes nothing.
    if (!g.valid)
        return;
    // Turned off for the whole restore, which also keeps the nested updateLayout calls from
    // starting their own delayed scrolling.
    setUpdatesEnabled(false);
    // The order counts: the mode comes first, because ModeBarlines changes view settings, which
    // the stored ones then replace; the selection follows later, as its filter depends on both.
    if (g.full) {
        if (g.displayMode >= ModeVoices && g.displayMode <= ModeAudioEditSpec)
            setDisplayMode(DisplayMode(g.displayMode));
        // If the restored mode is itself an audio edit mode, setDisplayMode has already noted it,
        // and the stored value must not override it.
        if (m_displayMode != ModeAudioEditTones && m_displayMode != ModeAudioEditSpec &&
            (g.audioEditMode == ModeAudioEditTones || g.audioEditMode == ModeAudioEditSpec))
            m_audioEditMode = DisplayMode(g.audioEditMode);
        // Shorter lists are accepted; the axes without a stored value keep their zoom.
        for (int k = 0; k < std::min(int(NUM_ZOOM_KINDS), g.zooms.size()); ++k)
            setAxisZoom(ZoomKind(k), g.zooms[k]);
        for (int k = 0; k < std::min(int(NUM_INTENSITY_KINDS), g.intensities.size()); ++k) {
            const IntensityKind kind = IntensityKind(k);
            const double v = g.intensities[k];
            if (std::isnan(v))
                continue;
            const double c = std::max(std::min(v, maxIntensity(kind)), minIntensity(kind));
            if (c != m_intensities[k]) {
                storeIntensity(kind, c);
                emit si_intensityChanged(kind, c);
            }
        }
    }
    setViewSettings(g.viewSettings);
    m_soundSettings = g.soundSettings;
    emit si_soundSettingsChanged(m_soundSettings);
    if (g.full) {
        setSelection(g.selection, false, 63);
        setToneEditSettings(g.toneEditSettings);
        m_splitter->restoreState(g.splitterState);
        // At least 1, so that no stored value can make a side vanish.
        m_splitTop = std::max(1, int(g.splitTop));
        m_splitBottom = std::max(1, int(g.splitBottom));
        applySplit();
    }
    setUpdatesEnabled(true);
    if (g.full) {
        const QVector<double> pos = g.scrollPos;
        // The scroll positions have to wait until the layout has given the bars their final
        // lengths. They also come after the zooms, which determine how much is in view.
        QTimer::singleShot(50, this, [this, pos]() {
            for (int k = 0; k < std::min(int(NUM_ZOOM_KINDS), pos.size()); ++k)
                if (std::isfinite(pos[k]))
                    m_bars[k]->setX1(pos[k]);
        });
    }
}

// ---------------------------------------------------------------- input, timer, document

void RecogView::mousePressEvent(QMouseEvent *event)
{
    // A left click on the empty fields beside the beat bar or on its title clears selected beat
    // marks. The position is mapped into each widget, because the event carries coordinates of the
    // view.
    if (event->button() == Qt::LeftButton && m_selection.isBeatMarks()) {
        for (QWidget *w : {m_beatLWidget, m_beatRWidget, static_cast<QWidget *>(m_beatTitle)}) {
            if (w->isVisible() && w->rect().contains(w->mapFromGlobal(event->globalPos()))) {
                RecogSel sel = m_selection;
                sel.clear();
                setSelection(sel, false, 63);
                break;
            }
        }
    }
    AbstractView::mousePressEvent(event);
}

void RecogView::keyPressEvent(QKeyEvent *event)
{
    // The arrow keys move the tone cursor, which is never on yet.
    AbstractView::keyPressEvent(event);
}

void RecogView::on_timer()
{
    // The tone cursor is never on yet: only a hidden phase is made visible.
    if (!m_toneCursorBlinkVisible) {
        m_toneCursorBlinkVisible = true;
        emit si_toneCursorBlinkVisibleChanged(true);
        m_lastBlinkTime = getTimeSec();
    }
}

void RecogView::on_docChanged(int nFlags)
{
    // setSelection checks the selection against the changed document and would renew the snapshot.
    // Putting the old one back lets the next setSelection still see that the content of the
    // selected tones differs.
    const RecogSelContent remembered = m_selContent;
    setSelection(m_selection, false, 63);
    m_selContent = remembered;
    // The lane table is rebuilt only for changes that carry this flag.
    if (nFlags & 0x10)
        m_laneTable->rebuild();
    // Ranges, scales and zooms in this order, each building on the one before.
    updateTotalRanges();
    updateScales();
    updateZooms();
}

void RecogView::on_docFinishingChanged(bool bFinishing)
{
    RecogDoc *d = recogDoc();
    // Acts only when finishing ends; at its start the selection is left alone.
    if (bFinishing || !d)
        return;
    RecogSel sel = m_selection;
    sel.dropTonesOfRecogVoices(*d);
    setSelection(sel, false, 63);
}

void RecogView::on_currViewChanged(AbstractView *pView)
{
    // The signal reaches every view, but only the one that became current moves the play cursor.
    if (pView == this)
        syncPlayCursorToToneCursor();
}

void RecogView::on_playCursorChanged(double dTime)
{
    // Keeping the play cursor in sight joins with the play cursor's painter.
    Q_UNUSED(dTime)
}
