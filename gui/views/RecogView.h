#pragma once
// The view of a recognition document. It draws nothing yet: it keeps the
// document, the view state and the selection, which the score export and the
// editing steps read and set again, and the display state that the display
// manager and its popups follow: the display mode, the zoom of the four axes,
// the three display intensities and the display and research settings, each
// change announced by its signal. Its display-mode tool bar, made by the
// display manager, sits above its (still empty) content.
//
// Until the analysis area joins, the axes have no scroll-zoom bars: each
// axis keeps its zoom within the bars' zoom range, and an axis counts as
// visible in the display modes whose layout shows its bar.
//
// GUI thread only.
#include "AbstractView.h"
#include "RecogViewForschSettings.h"
#include "RecogViewSettings.h"
#include "kernel/recogDoc/RecogSel.h"

#include <QPointer>
#include <QVector>

class DisplayModeBar;
class RecogDoc;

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
    static constexpr int NUM_ZOOM_KINDS = 4;
    static constexpr int NUM_INTENSITY_KINDS = 3;
    // The zoom range of every axis (pixels per unit), as the bars' presets set it.
    static constexpr double MAX_ZOOM = 9.99;
    static constexpr double MIN_ZOOM = 1.0 / 9.99;

    explicit RecogView(RecogDoc *doc, QWidget *parent = nullptr);

    // Until the view shows its state, it keeps the state given to it, so that
    // a project's view state survives an open and a save.
    void setGuiData(const QVariant &data) override { m_guiData = data; }
    QVariant guiData() const override { return m_guiData; }

    RecogDoc *recogDoc() const;
    RecogSel selection() const { return m_selection; }
    void setSelection(const RecogSel &sel) { m_selection = sel; }

    // The bar the display manager made for this view; null without a GUI.
    DisplayModeBar *displayModeBar() const;

    // ---- display mode
    DisplayMode displayMode() const { return m_displayMode; }
    // The audio-edit mode last used (4 or 5).
    DisplayMode audioEditMode() const { return m_audioEditMode; }
    // Entering the bar-line mode switches the beat layers on.
    void setDisplayMode(DisplayMode mode);
    bool playsRecognition() const;
    bool showsRecogTones() const;

    // ---- zoom
    double axisZoom(ZoomKind kind) const;
    // Limited to the axis' zoom range; a change is announced by si_zoomChanged.
    void setAxisZoom(ZoomKind kind, double zoom);
    // The factor is first limited so that every axis stays within its range.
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
    // Limited to the kind's range; a change is announced by si_intensityChanged.
    void setIntensity(IntensityKind kind, double value, bool showHint = false);
    static double minIntensity(IntensityKind kind);
    static double maxIntensity(IntensityKind kind);

    // ---- settings
    RecogViewSettings viewSettings() const { return m_viewSettings; }
    // Always announced.
    void setViewSettings(const RecogViewSettings &settings);
    RecogViewForschSettings forschSettings() const { return m_forschSettings; }
    // Always announced.
    void setForschSettings(const RecogViewForschSettings &settings);

signals:
    void si_displayModeChanged(RecogView::DisplayMode mode);
    void si_zoomChanged(RecogView::ZoomKind kind, double dZoom);
    void si_intensityChanged(RecogView::IntensityKind kind, double dIntens);
    void si_viewSettingsChanged(const RecogViewSettings &settings);
    void si_forschSettingsChanged(const RecogViewForschSettings &settings);

private:
    RecogSel m_selection;
    DisplayMode m_displayMode = ModeRecog;
    DisplayMode m_audioEditMode = ModeAudioEditTones;
    double m_zooms[NUM_ZOOM_KINDS] = {1.0, 1.0, 1.0, 1.0};
    double m_intensities[NUM_INTENSITY_KINDS] = {100.0, 0.7, 0.5};
    RecogViewSettings m_viewSettings;
    RecogViewForschSettings m_forschSettings;
    QPointer<DisplayModeBar> m_displayModeBar;
    QVariant m_guiData;
};
