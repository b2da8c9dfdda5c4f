#include "RecogView.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "DisplayManager.h"
#include "Rounding.h"
#include "gui/app/Gui.h"
#include "gui/panels/DisplayModeBar.h"
#include "kernel/recogDoc/RecogDoc.h"

namespace {

// Zoom values that differ by less are the same zoom (rounding of repeated
// multiplications).
constexpr double ZOOM_EPS = 0.001;

void registerTypes()
{
    qRegisterMetaType<RecogView::DisplayMode>("RecogView::DisplayMode");
    qRegisterMetaType<RecogView::ZoomKind>("RecogView::ZoomKind");
    qRegisterMetaType<RecogView::IntensityKind>("RecogView::IntensityKind");
    qRegisterMetaType<RecogViewSettings>("RecogViewSettings");
    qRegisterMetaType<RecogViewForschSettings>("RecogViewForschSettings");
}

} // namespace

RecogView::RecogView(RecogDoc *doc, QWidget *parent) : AbstractView(doc, parent)
{
    registerTypes();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (DisplayManager *dm = theGui ? theGui->displayManager() : nullptr) {
        m_displayModeBar = dm->createDisplayModeBar(this);
        layout->addWidget(m_displayModeBar);
    }
    // The analysis area and the voice panel take this place once they join.
    layout->addWidget(new QWidget(this), 1);
}

RecogDoc *RecogView::recogDoc() const { return qobject_cast<RecogDoc *>(doc()); }

DisplayModeBar *RecogView::displayModeBar() const { return m_displayModeBar; }

// ---------------------------------------------------------------- display mode

void RecogView::setDisplayMode(DisplayMode mode)
{
    if (mode == m_displayMode || mode < ModeVoices || mode > ModeAudioEditSpec)
        return;
    m_displayMode = mode;
    if (mode == ModeAudioEditTones || mode == ModeAudioEditSpec)
        m_audioEditMode = mode;
    emit si_displayModeChanged(mode);
    if (mode == ModeBarlines) {
        RecogViewSettings s = m_viewSettings;
        s.showBeat = s.showBarLines = s.showBeatLines = true;
        setViewSettings(s);
    }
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
    return kind >= 0 && kind < NUM_ZOOM_KINDS ? m_zooms[kind] : 1.0;
}

void RecogView::setAxisZoom(ZoomKind kind, double zoom)
{
    if (kind < 0 || kind >= NUM_ZOOM_KINDS || !std::isfinite(zoom) || zoom <= 0.0)
        return;
    zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
    if (zoom == m_zooms[kind])
        return;
    m_zooms[kind] = zoom;
    emit si_zoomChanged(kind, zoom);
}

void RecogView::zoomAllAxesBy(double factor)
{
    if (!std::isfinite(factor) || factor <= 0.0)
        return;
    for (double z : m_zooms)
        factor = std::clamp(z * factor, MIN_ZOOM, MAX_ZOOM) / z;
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
        setAxisZoom(ZoomKind(k), m_zooms[k] * factor);
}

void RecogView::setAllAxesZoom(double zoom)
{
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
        setAxisZoom(ZoomKind(k), zoom);
}

bool RecogView::isAxisVisible(ZoomKind kind) const
{
    const int m = m_displayMode;
    switch (kind) {
    case ZoomTime:
        return m >= ModeBarlines;
    case ZoomPitch:
        return m >= ModeBarlines && m <= ModeAudioEditTones;
    case ZoomFrq:
        return m == ModeAudioEditSpec;
    case ZoomScore:
        return m == ModeRecog || m == ModePostprocessing;
    }
    return false;
}

double RecogView::totalZoom() const
{
    double sum = 0.0;
    int n = 0;
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k) {
        if (isAxisVisible(ZoomKind(k))) {
            sum += m_zooms[k];
            ++n;
        }
    }
    return n ? sum / n : -1.0;
}

void RecogView::getZoomPercents(QVector<int> &percents, int &total, bool &differs) const
{
    percents.resize(NUM_ZOOM_KINDS);
    for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
        percents[k] = std::max(1, roundHalfAwaySat(m_zooms[k] * 100.0));
    const double t = totalZoom();
    total = -1;
    if (t > 0.0) {
        total = std::max(1, roundHalfAwaySat(t * 100.0));
        for (int k = 0; k < NUM_ZOOM_KINDS; ++k)
            if (std::abs(m_zooms[k] - t) < ZOOM_EPS)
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
    static const double MIN[NUM_INTENSITY_KINDS] = {0.1, 0.2, 0.0};
    return kind >= 0 && kind < NUM_INTENSITY_KINDS ? MIN[kind] : 0.0;
}

double RecogView::maxIntensity(IntensityKind kind)
{
    static const double MAX[NUM_INTENSITY_KINDS] = {10000.0, 1.0, 1.0};
    return kind >= 0 && kind < NUM_INTENSITY_KINDS ? MAX[kind] : 0.0;
}

double RecogView::intensity(IntensityKind kind) const
{
    return kind >= 0 && kind < NUM_INTENSITY_KINDS ? m_intensities[kind] : 0.0;
}

void RecogView::setIntensity(IntensityKind kind, double value, bool showHint)
{
    if (kind < 0 || kind >= NUM_INTENSITY_KINDS || std::isnan(value))
        return;
    value = std::max(std::min(value, maxIntensity(kind)), minIntensity(kind));
    if (value == m_intensities[kind])
        return;
    m_intensities[kind] = value;
    // The hint in the status line joins with the intensity sliders.
    Q_UNUSED(showHint)
    emit si_intensityChanged(kind, value);
}

// ---------------------------------------------------------------- settings

void RecogView::setViewSettings(const RecogViewSettings &settings)
{
    m_viewSettings = settings;
    emit si_viewSettingsChanged(m_viewSettings);
}

void RecogView::setForschSettings(const RecogViewForschSettings &settings)
{
    m_forschSettings = settings;
    emit si_forschSettingsChanged(m_forschSettings);
}
