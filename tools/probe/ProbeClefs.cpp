// marisco-probe clefs OUTDIR: the clef icons, staff previews and the clef editor
// as pictures for a person to look at, with their sizes and tool tips.
#include "ProbeCommand.h"

#include "vltHelper/ClefButtons.h"
#include "vltHelper/ClefIcons.h"
#include "vltHelper/ClefItemH.h"
#include "vltHelper/myToolButton.h"
#include "vltHelper/widgetClefEdit.h"
#include "vltHelper/widgetnotelines.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using namespace VltHelper;

namespace {

// The quick choice, the "more" drop-down, the "more" button and "several clefs".
const int kCodes[] = {88, 152, 81, 73, 74, 83, 92, 24, 96, 97, 89, 65, 82, 138, 66, 254, 255};
// The editor's option buttons: forms, lines (on a staff), octaves.
const int kOptionCodes[] = {80, 81, 82, 83, 84, 71, 79, 87, 95, 103, 22, 86, 150};

QJsonObject fileEntry(const QString &file, int code, const char *kind, const QSize &size, const QString &toolTip)
{
    return QJsonObject{{"file", file},          {"code", code},          {"kind", kind},
                       {"width", size.width()}, {"height", size.height()}, {"toolTip", toolTip}};
}

int runClefs(const QStringList &args)
{
    if (args.size() != 1)
        return probeFail("clefs: give one output folder");
    const QString outDir = args.first();
    QString error;
    if (!probeMakeOutDir(outDir, &error))
        return probeFail(error);
    const qreal ratio = qApp->devicePixelRatio();
    QJsonArray files;

    for (int code : kCodes) {
        QSize logical;
        QString toolTip;
        const QIcon icon = renderClefIcon(code, true, code != clefMoreButtonCode, logical, toolTip);
        // The icon's one pixmap, at the screen's resolution.
        const QImage image = icon.pixmap(logical * ratio).toImage();
        const QString name = QString("icon-%1.png").arg(code);
        if (!image.save(outDir + "/" + name, "PNG"))
            return probeFail("cannot write " + outDir + "/" + name);
        files << fileEntry(name, code, "icon", image.size(), toolTip);
        if (code == clefMoreButtonCode)
            continue;

        widgetnotelines preview(4);
        preview.setClef(code);
        preview.resize(preview.sizeHint());
        QSize size;
        const QString previewName = QString("preview-%1.png").arg(code);
        if (!probeSaveWidget(&preview, outDir + "/" + previewName, &size, &error))
            return probeFail(error);
        files << fileEntry(previewName, code, "preview", size, preview.clefItem()->toolTip());
    }

    QWidget options;
    auto *row = new QHBoxLayout(&options);
    for (int code : kOptionCodes)
        row->addWidget(createClefButton(code, false, (code & 7) == clefFormLineButton, &options));
    QSize size;
    if (!probeSaveWidget(&options, outDir + "/options.png", &size, &error))
        return probeFail(error);
    files << fileEntry("options.png", 0, "options", size, QString());

    // The editor as the clef popup builds it, once with the treble clef and once
    // with several clefs chosen; and disabled, as while no staff is chosen.
    const std::pair<int, bool> editors[] = {{88, true}, {255, true}, {74, false}};
    for (const auto &[code, enabled] : editors) {
        QWidget popup;
        auto *column = new QVBoxLayout(&popup);
        column->addWidget(createQuickChoiceHeader(&popup));
        auto *editor = new widgetClefEdit(&popup, 2);
        ClefButtonGroups groups;
        column->addWidget(createClefToolbar(&popup, editor, &groups));
        column->addWidget(editor);
        editor->setClef(code);
        editor->setEnabled(enabled);
        const QString name = QString("editor-%1%2.png").arg(code).arg(enabled ? "" : "-disabled");
        if (!probeSaveWidget(&popup, outDir + "/" + name, &size, &error))
            return probeFail(error);
        files << fileEntry(name, code, "editor", size, QString());
    }

    const QScreen *screen = QGuiApplication::primaryScreen();
    QJsonObject result;
    result["buttonIconSize"] = QApplication::style()->pixelMetric(QStyle::PM_ButtonIconSize);
    result["devicePixelRatio"] = ratio;
    result["dpi"] = screen ? screen->logicalDotsPerInch() : 0.0;
    result["files"] = files;
    probePrintJson(result);
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("clefs", "OUTDIR",
                      "clef icons (icon-CODE.png), staff previews (preview-CODE.png), the option buttons and the "
                      "clef editor as pictures, with a JSON list of the files",
                      runClefs);
