// marisco-probe widgets OUTDIR: the helper library's sliders and spin box as the
// program sets them up, each rendered into OUTDIR/SCENE.png.
#include "ProbeCommand.h"

#include "vltHelper/QDoubleSpinBoxX.h"
#include "vltHelper/QSliderX.h"
#include "vltHelper/VolumeSlider.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace VltHelper;

namespace {

// The value sits at the minimum in both volume scenes, so they differ only in the enabled state.
std::unique_ptr<QWidget> volumeScene(bool enabled)
{
    auto slider = std::make_unique<VolumeSlider>();
    slider->setValue(slider->minimum());
    slider->setEnabled(enabled);
    slider->resize(slider->sizeHint() * 2);
    return slider;
}

// The sharpness slider of the recognition-sensitivity section.
std::unique_ptr<QWidget> sliderMarksScene()
{
    auto slider = std::make_unique<QSliderX>();
    slider->setOrientation(Qt::Horizontal);
    // The range comes before the value, because a slider clamps its value to the range in force.
    slider->setRange(0, 4);
    slider->setValue(0);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setClickMode(1);
    QVector<QSliderX::ScaleMark> marks;
    for (int v = 0; v <= 4; ++v) {
        QSliderX::ScaleMark mark;
        mark.value = v;
        mark.fullHeight = false;
        // Only the middle mark of 0 to 4 gets a width and colour of its own; the others keep the
        // defaults of ScaleMark.
        if (v == 2) {
            mark.width = 2;
            mark.colour = Qt::black;
        }
        marks << mark;
    }
    slider->setScaleMarks(marks);
    slider->resize(slider->sizeHint() * 2);
    return slider;
}

// A length box of the export dialog: hundredths of a millimetre shown in millimetres.
std::unique_ptr<QDoubleSpinBoxX> spinScaleScene()
{
    auto box = std::make_unique<QDoubleSpinBoxX>(nullptr, 0.01);
    // Range and value are in stored hundredths: 21000 * 0.01 shows as 210 mm, and the limits are
    // 0.01 and 999.99 mm.
    box->setRange(1, 99999);
    box->setSuffix(" mm");
    box->setValue(21000);
    box->resize(box->sizeHint());
    return box;
}

// selectAll leaves out the suffix, so the typed text replaces the number alone. Return makes the
// spin box take the text over as its value.
void typeAndEnter(QDoubleSpinBoxX *box, const QString &text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

int runWidgets(const QStringList &args)
{
    if (args.size() != 1)
        return probeFail("widgets: give one output folder");
    const QString outDir = args.first();
    QString error;
    if (!probeMakeOutDir(outDir, &error))
        return probeFail(error);

    QJsonObject result;
    // Adds a scene to the result only after its picture was saved; on failure the reason is left
    // in error for the caller to report.
    auto render = [&](const QString &scene, QWidget *widget) {
        QSize size;
        if (!probeSaveWidget(widget, outDir + "/" + scene + ".png", &size, &error))
            return false;
        result[scene] = probeSizeEntry(size);
        return true;
    };

    // The table holds functions, not widgets, so each widget is built just before it is rendered.
    const std::pair<QString, std::function<std::unique_ptr<QWidget>()>> scenes[] = {
        {"volume", [] { return volumeScene(true); }},
        {"volume-disabled", [] { return volumeScene(false); }},
        {"slider-marks", sliderMarksScene},
    };
    for (const auto &[name, make] : scenes) {
        // The temporary unique_ptr lives until the end of the full expression, so the widget
        // outlasts the render call.
        if (!render(name, make().get()))
            return probeFail(error);
    }

    std::unique_ptr<QDoubleSpinBoxX> box = spinScaleScene();
    if (!render("spin-scale", box.get()))
        return probeFail(error);
    // toObject returns a copy; the extended entry has to be stored back under its key below.
    QJsonObject spin = result["spin-scale"].toObject();
    spin["shown"] = box->text();
    typeAndEnter(box.get(), "297");
    spin["typed297"] = box->value();
    // Steps up from the 297 typed just before, so the order of these inputs decides the values
    // reported.
    QTest::keyClick(box.get(), Qt::Key_Up);
    spin["stepUp"] = box->value();
    typeAndEnter(box.get(), "0.5");
    spin["typedHalf"] = box->value();
    result["spin-scale"] = spin;

    probePrintJson(result);
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("widgets", "OUTDIR",
                      "renders the sliders and the scaled spin box into OUTDIR/SCENE.png and prints their sizes "
                      "and the spin box's values as JSON",
                      runWidgets);
