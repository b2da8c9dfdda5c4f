#pragma once
// The main analysis view of one recognition document and the hub of the state
// its sub-views and panels share. It assembles the sub-views (tone carpet or
// spectrum, pitch, tempo or frequency scale, pitch ranges, beat strip, score
// with its signature column) around four scroll-zoom bars (time, pitch,
// frequency, score), puts the voice set-up panel beside them in a splitter and
// holds the display mode, the axis zooms, the display intensities, the display,
// research, sound and tone-edit settings, the selection, the lit time line and
// tones and the rhythm time-scale state. Every setter announces the whole new
// value by its signal; popups and panels refresh from the getters.
//
// The display mode only changes visibility, titles and the selection filter;
// no sub-widget is made or destroyed after construction. Its display-mode tool
// bar, made by the display manager, sits above the splitter.
//
// GUI thread only.
#include "AbstractView.h"
#include "CUniScale.h"
#include "LaneTable.h"
#include "RecogViewForschSettings.h"
#include "RecogViewGuiData.h"
#include "RecogViewSettings.h"
#include "RhythmTScaleState.h"
#include "ToneEditSettings.h"
#include "kernel/recogDoc/RecogSel.h"
#include "kernel/recogDoc/RecogSelContent.h"
#include "kernel/recogDoc/RecogSelTone.h"
#include "kernel/sound/SoundSettings.h"

#include <QColor>
#include <QPointer>
#include <QVector>

class BeatWidget;
class DisplayModeBar;
class QAction;
class QGridLayout;
class QSplitter;
class RecogDoc;
class ScoreSignatureWidget;
class ScoreWidget;
class ScrollZoomWidget;
class ShowBackgrMenu;
class ShowBeatMenu;
class ShowTonesMenu;
class SpecScaleWidget;
class SpecWidget;
class SplitWidget;
class TempoScaleWidget;
class TitleWidget;
class TonePitchWidget;
class ToneScaleWidget;
class ToneWidget;
class VoiceWidget;
namespace VltHelper {
class QStackedWidgetX;
}

class RecogView : public AbstractView
{
    Q_OBJECT
public:
    enum DisplayMode
    {
        ModeVoices = 0,
        ModeBarlines = 1,
        ModeRecog = 2,
        ModePostprocessing = 3,
        ModeAudioEditTones = 4,
        ModeAudioEditSpec = 5,
    };
    Q_ENUM(DisplayMode)
    enum ZoomKind
    {
        ZoomTime = 0,
        ZoomPitch = 1,
        ZoomFrq = 2,
        ZoomScore = 3,
    };
    Q_ENUM(ZoomKind)
    enum IntensityKind
    {
        IntensBackgr = 0,
        IntensBeat = 1,
        IntensTones = 2,
    };
    Q_ENUM(IntensityKind)
    enum DisplayAction
    {
        ActBackgr = 0,
        ActBeat = 1,
        ActTones = 2,
    };
    static constexpr int NUM_ZOOM_KINDS = 4;
    static constexpr int NUM_INTENSITY_KINDS = 3;
    static constexpr int NUM_DISPLAY_ACTIONS = 3;
    // The zoom range of every axis (pixels per unit), as the bars' presets set it.
    static constexpr double MAX_ZOOM = 9.99;
    static constexpr double MIN_ZOOM = 1.0 / 9.99;
    // Pixels per millimetre at 96 dots per inch: the unit of the score axis.
    static constexpr double PIX_PER_MM = 3.7795275590551185;

    explicit RecogView(RecogDoc *doc, QWidget *parent = nullptr);
    ~RecogView() override;

    RecogDoc *recogDoc() const;
    // The bar the display manager made for this view; null without a GUI.
    DisplayModeBar *displayModeBar() const;

    // ---- structure
    ScrollZoomWidget *scrZBar(ZoomKind kind) const;
    VoiceWidget *voiceWidget() const { return m_voiceWidget; }
    ToneWidget *toneWidget() const { return m_toneWidget; }
    ToneScaleWidget *toneScaleWidget() const { return m_toneScaleWidget; }
    TempoScaleWidget *tempoScaleWidget() const { return m_tempoScaleWidget; }
    TonePitchWidget *tonePitchWidget() const { return m_tonePitchWidget; }
    SpecWidget *specWidget() const { return m_specWidget; }
    SpecScaleWidget *specScaleWidget() const { return m_specScaleWidget; }
    BeatWidget *beatWidget() const { return m_beatWidget; }
    ScoreWidget *scoreWidget() const { return m_scoreWidget; }
    ScoreSignatureWidget *scoreSignatureWidget() const { return m_scoreSignatureWidget; }
    TitleWidget *pictureTitle() const { return m_toneSpecTitle; }
    TitleWidget *scaleTitle() const { return m_scaleTitle; }
    TitleWidget *pitchRangeTitle() const { return m_pitchRangeTitle; }
    TitleWidget *beatTitle() const { return m_beatTitle; }
    TitleWidget *scoreTitle() const { return m_scoreTitle; }
    SplitWidget *splitWidget() const { return m_splitWidget; }
    QSplitter *splitter() const { return m_splitter; }
    QWidget *analysisArea() const { return m_container; }
    QGridLayout *analysisGrid() const { return m_grid; }
    VltHelper::QStackedWidgetX *pictureStack() const { return m_pictureStack; }
    VltHelper::QStackedWidgetX *scaleStack() const { return m_scaleStack; }
    VltHelper::QStackedWidgetX *rightBarStack() const { return m_rightBarStack; }
    QAction *displayAction(DisplayAction which) const;
    ShowBackgrMenu *showBackgrMenu() const { return m_showBackgrMenu; }
    ShowBeatMenu *showBeatMenu() const { return m_showBeatMenu; }
    ShowTonesMenu *showTonesMenu() const { return m_showTonesMenu; }
    int splitTop() const { return m_splitTop; }
    int splitBottom() const { return m_splitBottom; }

    // ---- lanes of overlapping tones
    const LaneTable &laneTable() const { return *m_laneTable; }
    // {1, 0} for a voice or tone outside the table.
    LaneTable::Pair laneOf(int voice, int tone, bool quantised) const;

    // ---- clefs, kept by the voice panel
    int staffClef(int staff) const;
    void setStaffClef(int staff, int clef);

    // ---- layout
    // Visibility, stacks, stretches and titles for the mode; with keepRightEnd
    // the right end of the time window is kept (50 ms later, when the scale
    // column has its new width).
    void updateLayout(bool keepRightEnd);
    void updateActions();
    void applySplit();

    // ---- geometry
    void updateTotalRanges();
    void updateScales();
    void updateZooms();
    double timeToX(double t, bool relative) const;
    double xToTime(double x, bool relative) const;
    double timeToFrame(double t) const;
    double pitchToY(double pitch) const;
    double yToPitch(double y) const;
    double frqToY(double hz) const;
    double yToFrq(double y) const;
    double tempoToY(double bpm) const;
    double semitonePix() const;
    double scorePixPerUnit() const;
    double contentX(double x) const { return x; }
    bool visibleTimeRange(double &from, double &to, double margin) const;
    const CUniScale &timeScale() const { return m_timeScale; }
    const CUniScale &pitchScale() const { return m_pitchScale; }
    const CUniScale &frqScale() const { return m_frqScale; }
    const CUniScale &tempoScale() const { return m_tempoScale; }

    // ---- display mode
    DisplayMode displayMode() const { return m_displayMode; }
    // The audio-edit mode last used (4 or 5).
    DisplayMode audioEditMode() const { return m_audioEditMode; }
    // Entering the bar-line mode switches the beat layers on.
    void setDisplayMode(DisplayMode mode);
    bool playsRecognition() const;
    bool showsRecogTones() const;

    // ---- zoom
    // The bar's current zoom.
    double axisZoom(ZoomKind kind) const;
    // Compared with the last announced zoom of the axis; the bar announces.
    void setAxisZoom(ZoomKind kind, double zoom);
    // The factor is first limited by every bar in turn.
    void zoomAllAxesBy(double factor);
    void setAllAxesZoom(double zoom);
    bool isAxisVisible(ZoomKind kind) const;
    // Mean zoom of the visible axes; -1 when none is visible.
    double totalZoom() const;
    // Each axis' zoom in percent (at least 1), the total in percent (-1 with no
    // visible axis), and whether a visible axis differs from the total.
    void getZoomPercents(QVector<int> &percents, int &total, bool &differs) const;
    static QString axisTitle(ZoomKind kind);
    static Qt::Orientation axisOrientation(int kind);

    // ---- intensities
    double intensity(IntensityKind kind) const;
    // Limited to the kind's range; a change is announced by si_intensityChanged
    // and, with showHint, shown as "Intensität: N%" in the status line.
    void setIntensity(IntensityKind kind, double value, bool showHint = false);
    static double minIntensity(IntensityKind kind);
    static double maxIntensity(IntensityKind kind);
    static int intensitySliderMax() { return 200; }
    static int intensityToSlider(IntensityKind kind, double value);
    static double sliderToIntensity(IntensityKind kind, int slider);

    // ---- settings
    RecogViewSettings viewSettings() const { return m_viewSettings; }
    // Always announced.
    void setViewSettings(const RecogViewSettings &settings);
    RecogViewForschSettings forschSettings() const { return m_forschSettings; }
    // Always announced.
    void setForschSettings(const RecogViewForschSettings &settings);
    SoundSettings soundSettings() const { return m_soundSettings; }
    // Always announced.
    void setSoundSettings(const SoundSettings &settings);
    ToneEditSettings toneEditSettings() const { return m_toneEditSettings; }
    // Announced when different.
    void setToneEditSettings(const ToneEditSettings &settings);
    RhythmTScaleState rhythmTScaleState() const { return m_rhythmTScaleState; }
    // Always announced.
    void setRhythmTScaleState(const RhythmTScaleState &state);
    double lightingTimeLine() const { return m_lightingTimeLine; }
    bool isLightingThick() const { return m_lightingThick; }
    // A time below 0 or past the recording becomes -1 (none).
    void setLightingTimeLine(double t, bool thick);
    QVector<RecogSelTone> lightingTones() const { return m_lightingTones; }
    QColor lightingColor() const { return m_lightingColor; }
    void setLightingTones(const QVector<RecogSelTone> &tones, const QColor &color);

    // ---- selection
    RecogSel selection() const { return m_selection; }
    // Made valid, tagged and (without scroll) filtered for the mode; announced
    // when the value changed; with scroll the side effects and the scroll.
    void setSelection(const RecogSel &sel, bool scroll = false, int scrollFlags = 63);
    // The selection tagged with the display mode when it carries no tag.
    void tagSelection(RecogSel &sel) const;
    // The display mode a selection was tagged with; -1 without a tag.
    static int selectionTag(const RecogSel &sel);
    void showSelectionSideEffects(const RecogSel &sel);
    void scrollToSelection(const RecogSel &sel, int flags);
    // The document's current view, or another of its views whose mode equals
    // the selection's tag, shows the selection and scrolls to it.
    static void showDocSelection(RecogDoc *doc, const RecogSel &sel);
    // The tone cursor is not switched on by anything yet.
    bool isToneCursorMode() const { return false; }
    bool isToneCursorBlinkVisible() const { return m_toneCursorBlinkVisible; }
    void syncPlayCursorToToneCursor() {}
    void syncToneCursorToPlayCursor(bool) {}

    // ---- stored state
    QVariant guiData() const override;
    void setGuiData(const QVariant &data) override;

public slots:
    void on_splitStart();
    void on_splitMove(int dy);
    void on_splitEnd();
    void on_actShowBackgr(bool bShow);
    void on_actShowBeat(bool bShow);
    void on_actShowTones(bool bShow);
    void on_docChanged(int nFlags);
    void on_docFinishingChanged(bool bFinishing);
    void on_currViewChanged(AbstractView *pView);
    void on_playCursorChanged(double dTime);
    void on_scrZUpdate();
    void on_timer();

signals:
    void si_displayModeChanged(RecogView::DisplayMode mode);
    void si_zoomChanged(RecogView::ZoomKind kind, double dZoom);
    void si_intensityChanged(RecogView::IntensityKind kind, double dIntens);
    void si_viewSettingsChanged(const RecogViewSettings &settings);
    void si_forschSettingsChanged(const RecogViewForschSettings &settings);
    void si_lightingTimeLineChanged(double dTimeNew, bool bThick, double dTimeOld);
    void si_lightingTonesChanged(const QVector<RecogSelTone> &tones, const QColor &col);
    void si_rhythmTScaleStateChanged(const RhythmTScaleState &state);
    void si_soundSettingsChanged(const SoundSettings &settings);
    void si_selectionChanged(const RecogSel &sel);
    void si_toneCursorBlinkVisibleChanged(bool bVis);
    void si_toneEditSettingsChanged(const ToneEditSettings &settings);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createActions();
    // The selection after step 2 of setSelection: a beat-mark selection the
    // mode cannot show and a tone selection outside modes 2 and 3 emptied.
    void filterSelection(RecogSel &sel) const;
    bool keepsBeatMarks() const;
    void storeIntensity(IntensityKind kind, double value);

    DisplayMode m_displayMode = ModeRecog;
    DisplayMode m_audioEditMode = ModeAudioEditTones;
    double m_zooms[NUM_ZOOM_KINDS] = {1.0, 1.0, 1.0, 1.0};
    double m_intensities[NUM_INTENSITY_KINDS] = {100.0, 0.7, 0.5};
    RecogViewSettings m_viewSettings;
    RecogViewForschSettings m_forschSettings;
    double m_lightingTimeLine = -1.0;
    bool m_lightingThick = false;
    QVector<RecogSelTone> m_lightingTones;
    QColor m_lightingColor = QColor(QStringLiteral("#20000000"));
    RhythmTScaleState m_rhythmTScaleState;
    int m_splitTop = 2;
    int m_splitBottom = 1;
    SoundSettings m_soundSettings;
    RecogSel m_selection;
    RecogSelContent m_selContent;
    bool m_toneCursorBlinkVisible = true;
    double m_lastBlinkTime = 0.0;
    bool m_toneCursorTrackVisible = true;
    QVector<bool> m_toneCursorModes;
    ToneEditSettings m_toneEditSettings;

    ScrollZoomWidget *m_bars[NUM_ZOOM_KINDS] = {};
    VoiceWidget *m_voiceWidget = nullptr;
    ToneWidget *m_toneWidget = nullptr;
    ToneScaleWidget *m_toneScaleWidget = nullptr;
    TempoScaleWidget *m_tempoScaleWidget = nullptr;
    TonePitchWidget *m_tonePitchWidget = nullptr;
    SpecWidget *m_specWidget = nullptr;
    SpecScaleWidget *m_specScaleWidget = nullptr;
    BeatWidget *m_beatWidget = nullptr;
    QWidget *m_beatLWidget = nullptr;
    QWidget *m_beatRWidget = nullptr;
    ScoreWidget *m_scoreWidget = nullptr;
    ScoreSignatureWidget *m_scoreSignatureWidget = nullptr;
    TitleWidget *m_toneSpecTitle = nullptr;
    TitleWidget *m_scaleTitle = nullptr;
    TitleWidget *m_pitchRangeTitle = nullptr;
    TitleWidget *m_beatTitle = nullptr;
    TitleWidget *m_scoreTitle = nullptr;
    SplitWidget *m_splitWidget = nullptr;
    VltHelper::QStackedWidgetX *m_pictureStack = nullptr;
    VltHelper::QStackedWidgetX *m_scaleStack = nullptr;
    VltHelper::QStackedWidgetX *m_rightBarStack = nullptr;
    QWidget *m_container = nullptr;
    QGridLayout *m_grid = nullptr;
    QSplitter *m_splitter = nullptr;
    QPointer<DisplayModeBar> m_displayModeBar;

    // Value to pixel, each with the pixel offset of its bar's content view.
    CUniScale m_timeScale, m_pitchScale, m_frqScale, m_tempoScale;
    int m_timeOffset = 0, m_pitchOffset = 0, m_frqOffset = 0;

    LaneTable *m_laneTable = nullptr;
    QAction *m_actions[NUM_DISPLAY_ACTIONS] = {};
    ShowBackgrMenu *m_showBackgrMenu = nullptr;
    ShowBeatMenu *m_showBeatMenu = nullptr;
    ShowTonesMenu *m_showTonesMenu = nullptr;

    int m_splitStartTop = 0;
    int m_splitStartBottom = 0;
    RecogViewSettings m_prevViewSettings;
};
