// marisco-probe export-dialog: the export dialog of a recording's document with
// its page preview, as a picture. The document is made as the analysis tool
// makes it (default voices, 4/4); the export settings take the analysis tool's
// page options and --dynamic-tempo, read by the same code, and --target FILE
// (a known suffix selects the format). The dialog opens offscreen on a copy of
// the settings, is grabbed once the preview is built and drawn, and is
// rejected: nothing is exported, and the dialog's stored state lives in a
// settings store of the run's own.
//   export-dialog OUT.png RECORDING [--target FILE] [page options] [--dynamic-tempo]
#include "ProbeCommand.h"

#include "../analyze/PageOptions.h"
#include "IconManager.h"
#include "gui/recogDoc/RecogExportDlg.h"
#include "gui/recogDoc/ScoreMiniPreview.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "kernel/recogDoc/VoiceTable.h"

#include <QButtonGroup>
#include <QCommandLineParser>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

namespace {

int runExportDialog(const QStringList &args)
{
    QCommandLineParser parser;
    PageOptions page;
    page.addTo(parser);
    const QCommandLineOption targetOpt("target", "The target file; a known suffix selects the format.", "FILE");
    const QCommandLineOption dynamicOpt("dynamic-tempo", "One tempo per beat instead of one for the piece.");
    parser.addOption(targetOpt);
    parser.addOption(dynamicOpt);
    QString error;
    if (!parser.parse(QStringList{"marisco-probe"} + args))
        return probeFail("export-dialog: " + parser.errorText());
    if (!page.parse(parser, &error))
        return probeFail("export-dialog: " + error.section(": ", 1));
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return probeFail("export-dialog needs OUT.png and RECORDING");

    // A settings store of its own: the picture does not depend on a geometry
    // stored by an earlier run, and the rejection stores nothing in the user's.
    QTemporaryDir store;
    if (!store.isValid())
        return probeFail("export-dialog: no temporary folder for the settings store");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store.path());

    Kernel kernel;
    IconManager icons(nullptr);
    RecogDoc doc;
    VoiceTable voices;
    voices.setPreset(VOICE_PRESET_DEFAULT);
    doc.setNewProjectSetup(CMusicTime(4, 4), voices);
    if (!doc.createFromAudioFile(files.at(1), error))
        return probeFail("export-dialog: " + error);

    RecogExportSettings settings = doc.exportSettings();
    if (parser.isSet(targetOpt)) {
        settings.fileName = parser.value(targetOpt);
        settings.splitSuffix();
    }
    page.applyTo(settings);
    if (parser.isSet(dynamicOpt))
        settings.dynamicTempo = true;

    RecogExportDlg dlg(&doc, &settings);
    // The constructor built the preview; every page is drawn before the grab.
    const int pages = dlg.preview()->forceDrawAllPages();
    QSize size;
    const bool saved = probeSaveWidget(&dlg, files.at(0), &size, &error);
    QJsonObject dialog{{"pageFormatIndex", dlg.findChild<QComboBox *>("cbPageFormat")->currentIndex()},
                       {"fileName", dlg.findChild<QLineEdit *>("edFileName")->text()},
                       {"format", dlg.findChild<QButtonGroup *>("bgrpFormat")->checkedId()},
                       {"previewPages", pages}};
    dlg.reject();
    if (!saved)
        return probeFail("export-dialog: " + error);
    QJsonObject out{{"dialog", dialog}};
    out["image"] = probeSizeEntry(size);
    probePrintJson(out);
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("export-dialog", "OUT.png RECORDING [--target FILE] [page options] [--dynamic-tempo]",
                      "the export dialog of the recording's document with its page preview, as a picture",
                      runExportDialog);
