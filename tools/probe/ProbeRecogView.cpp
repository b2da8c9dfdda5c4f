// marisco-probe recog-view and lanes: a recording through the headless road
// (as marisco-analyze takes it, the first finishing run included), shown in the
// recognition view alone, or the view's lane table of its recognised tones.
#include "ProbeCommand.h"

#include "gui/panels/TitleWidget.h"
#include "gui/panels/VoiceWidget.h"
#include "gui/views/BeatWidget.h"
#include "gui/views/RecogView.h"
#include "gui/views/ScoreWidget.h"
#include "gui/views/SpecScaleWidget.h"
#include "gui/views/SpecWidget.h"
#include "gui/views/TempoScaleWidget.h"
#include "gui/views/SplitWidget.h"
#include "gui/views/TonePitchWidget.h"
#include "gui/views/ToneWidget.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "vltHelper/QStackedWidgetX.h"

#include <QAction>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>

#include <memory>

namespace {

// The document of the recording with the voices of the preset, after its
// first finishing run; null with the message.
std::unique_ptr<RecogDoc> loadRecording(const QString &file, int preset, QString *error)
{
    auto doc = std::make_unique<RecogDoc>();
    VoiceTable voices;
    voices.setPreset(preset);
    // The meter and the voices must be set before the recording is read, since the document is
    // created from the file with this setup.
    doc->setNewProjectSetup(CMusicTime(4, 4), voices);
    // Latches: it turns true at the first report that finishing has stopped and stays true, even
    // if another run starts later.
    bool ended = false;
    QObject::connect(doc->editor(), &RecogEditor::si_finishingChanged, doc->editor(),
                     [&ended](bool finishing) { ended = ended || !finishing; });
    if (!doc->createFromAudioFile(file, *error))
        return nullptr;
    // The run starts from the event loop; wait for it to end, or give up
    // waiting when none started at all.
    QElapsedTimer idle;
    idle.start();
    // Two ways out: the first run has ended, or no run has been active for two seconds. In the
    // second case the document is still returned, without an error.
    while (!ended && (doc->editor()->isFinishing() || idle.elapsed() < 2000)) {
        // Restarting the clock during a run makes the two seconds count idle time only. A run that
        // starts after 1.5 s and takes a minute is therefore waited for to its end.
        if (doc->editor()->isFinishing())
            idle.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return doc;
}

// Loads the recording with the default voice preset, then takes one view through its display modes
// in turn. For each mode it saves a picture and notes which parts are shown; the slider positions
// and the view's GUI data are read once, after the last mode. Any failure ends the command before
// JSON is printed, though pictures already saved stay in OUTDIR.
int runRecogView(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption voicesOpt("voices-always");
    const QCommandLineOption barlinesOpt("barlines-always");
    const QCommandLineOption tempoOpt("tempo-curve");
    parser.addOptions({voicesOpt, barlinesOpt, tempoOpt});
    // parse() takes the first entry as the program name and skips it, so a name has to be put in
    // front or the first real argument would be lost.
    if (!parser.parse(QStringList{"marisco-probe"} + args))
        return probeFail("recog-view: " + parser.errorText());
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 2)
        return probeFail("recog-view needs RECORDING and OUTDIR");
    QString error;
    if (!probeMakeOutDir(pos[1], &error))
        return probeFail("recog-view: " + error);
    // Declared before the document and the view so that it outlives both: locals are destroyed in
    // reverse order, the view first, then the document, then the kernel.
    Kernel kernel;
    std::unique_ptr<RecogDoc> doc = loadRecording(pos[0], VOICE_PRESET_DEFAULT, &error);
    if (!doc)
        return probeFail("recog-view: " + error);

    RecogView view(doc.get());
    view.resize(1400, 900);
    // The settings are read, changed and written back as a whole, so those without an option here
    // keep the view's own values. A missing option sets its flag to false rather than leaving it
    // alone.
    RecogViewSettings s = view.viewSettings();
    s.voicesAlways = parser.isSet(voicesOpt);
    s.barlinesAlways = parser.isSet(barlinesOpt);
    s.showTempoCurve = parser.isSet(tempoOpt);
    view.setViewSettings(s);

    QJsonObject modes;
    // Relies on the display modes being numbered without gaps from 0 and on ModeAudioEditSpec
    // being the last. A mode added after it would not be visited until this bound is changed.
    for (int m = 0; m <= RecogView::ModeAudioEditSpec; ++m) {
        view.setDisplayMode(RecogView::DisplayMode(m));
        // The view keeps the right end of its time window 50 ms after a
        // change of mode, with its updates off until then.
        QElapsedTimer settle;
        settle.start();
        // Waits 100 ms, twice the 50 ms the view needs, while events keep running; a plain sleep
        // would hold back the view's own timer and the picture would be taken too early.
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QSize size;
        if (!probeSaveWidget(&view, QDir(pos[1]).filePath(QString("mode%1.png").arg(m)), &size, &error))
            return probeFail("recog-view: " + error);
        // Asks relative to the view, so the answer tells whether the mode shows the part and does
        // not depend on the view itself being on the screen.
        auto vis = [&view](QWidget *w) { return w->isVisibleTo(&view); };
        QWidget *scale = view.scaleStack()->currentWidget();
        // Decided by comparing the stack's current widget; "pitch" is the remaining case, so a
        // further scale widget would also be reported as pitch until it gets its own test.
        const QString scaleName = scale == static_cast<QWidget *>(view.tempoScaleWidget()) ? "tempo"
                                  : scale == static_cast<QWidget *>(view.specScaleWidget()) ? "frequency"
                                                                                                  : "pitch";
        const bool spectrum = view.pictureStack()->currentWidget() == static_cast<QWidget *>(view.specWidget());
        modes[QString::number(m)] = QJsonObject{
            {"voicePanel", vis(static_cast<QWidget *>(view.voiceWidget()))},
            {"analysis", vis(view.analysisArea())},
            {"pitchRanges", vis(static_cast<QWidget *>(view.tonePitchWidget()))},
            {"beatStrip", vis(static_cast<QWidget *>(view.beatWidget()))},
            {"beatTitle", vis(static_cast<QWidget *>(view.beatTitle()))},
            {"split", vis(static_cast<QWidget *>(view.splitWidget()))},
            {"score", vis(static_cast<QWidget *>(view.scoreWidget()))},
            {"scale", scaleName},
            {"picture", spectrum ? "spectrum" : "carpet"},
            {"pictureTitle", view.pictureTitle()->text()},
            {"scaleTitle", view.scaleTitle()->text()},
            {"pictureHelp", view.pictureTitle()->helpText()},
            {"tonesAction", view.displayAction(RecogView::ActTones)->isVisible()}};
    }
    QJsonArray sliders;
    // The index in the array is the intensity kind. The view's stored intensity is converted to
    // the slider's scale, so the output holds slider positions and not raw intensities.
    for (int k = 0; k < RecogView::NUM_INTENSITY_KINDS; ++k)
        sliders.append(RecogView::intensityToSlider(RecogView::IntensityKind(k),
                                                    view.intensity(RecogView::IntensityKind(k))));
    // The GUI data travels in a QVariant. If it held another type, the cast would give a
    // default-constructed value and not fail.
    const RecogViewGuiData g = qvariant_cast<RecogViewGuiData>(view.guiData());
    probePrintJson(QJsonObject{{"modes", modes},
                               {"sliders", sliders},
                               {"guiData", QJsonObject{{"valid", g.valid}, {"full", g.full}}}});
    return 0;
}

// Loads the recording as recog-view does, but with a chosen voice preset, and asks the view for
// the lane of each recognised tone twice: by frames and by quantised time. The view is needed only
// for its lane table; no picture is made.
int runLanes(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption presetOpt("preset", "voice preset", "N");
    parser.addOption(presetOpt);
    if (!parser.parse(QStringList{"marisco-probe"} + args))
        return probeFail("lanes: " + parser.errorText());
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 1)
        return probeFail("lanes needs RECORDING");
    int preset = VOICE_PRESET_DEFAULT;
    if (parser.isSet(presetOpt)) {
        bool ok = false;
        preset = parser.value(presetOpt).toInt(&ok);
        // Text that is no integer leaves ok false and is refused together with numbers out of
        // range. The upper limit is exclusive, so the message names VOICE_PRESET_COUNT - 1.
        if (!ok || preset < 0 || preset >= VOICE_PRESET_COUNT)
            return probeFail(QString("lanes: --preset needs 0..%1").arg(VOICE_PRESET_COUNT - 1));
    }
    Kernel kernel;
    QString error;
    std::unique_ptr<RecogDoc> doc = loadRecording(pos[0], preset, &error);
    if (!doc)
        return probeFail("lanes: " + error);
    RecogView view(doc.get());
    QJsonArray voices;
    const RecogToneTable &table = doc->toneTable();
    // Each voice gets an array, an empty one if it has no tones, so the position in the output
    // stays the voice number; within it, the position is the tone index that laneOf() takes.
    for (int v = 0; v < table.voiceCount(); ++v) {
        QJsonArray tones;
        const std::vector<RecogTone> &list = table.tones(v);
        for (int t = 0; t < int(list.size()); ++t) {
            const RecogTone &r = list[size_t(t)];
            // The last argument chooses the time base: false for frames, true for quantised times.
            // The two can differ for one tone. Both are printed as [count, lane], in that order.
            const LaneTable::Pair f = view.laneOf(v, t, false);
            const LaneTable::Pair q = view.laneOf(v, t, true);
            tones.append(QJsonObject{{"pitch", r.pitch},
                                     {"startFrame", r.startFrame},
                                     {"endFrame", r.endFrame},
                                     {"quantStart", r.quantStart.toDouble()},
                                     {"quantEnd", r.quantEnd.toDouble()},
                                     {"frameLane", QJsonArray{f.count, f.lane}},
                                     {"quantLane", QJsonArray{q.count, q.lane}}});
        }
        voices.append(tones);
    }
    probePrintJson(QJsonObject{{"voices", voices}});
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("recog-view", "RECORDING OUTDIR [--voices-always] [--barlines-always] [--tempo-curve]",
                      "the recognition view of a recording in each display mode: pictures and what is shown",
                      runRecogView);
MARISCO_PROBE_COMMAND("lanes", "RECORDING [--preset N]",
                      "the lanes of the recognised tones of a recording (frames and quantised)", runLanes);
