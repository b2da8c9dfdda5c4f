// marisco-probe mainwindow OUTDIR: the main window as the program shows it
// without the managers that do not exist yet, and the new-project dialogs on
// records such as the documents hand over, as pictures.
#include "ProbeCommand.h"

#include "gui/CreateRecogDocDlg.h"
#include "gui/MainWindow.h"
#include "gui/QueryAudioFileDlg.h"
#include "gui/managers/IconManager.h"
#include "gui/managers/StyleManager.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogContentInfo.h"
#include "kernel/recogDoc/RecogDocCom.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The last sample is an index, hence one less than the count: 205 seconds give 9040500 samples and
// a last sample of 9040499. The product is computed as int, which holds up to 48695 seconds.
RecogContentInfo contentRecord(int channels, int seconds)
{
    RecogContentInfo info;
    info.accepted = true;
    info.audio.fileName = "take.wav";
    info.audio.channels = channels;
    info.audio.sampleRate = 44100;
    info.audio.numSamples = seconds * 44100;
    info.analysis.lastSample = info.audio.numSamples - 1;
    return info;
}

// The flag picks the texts as well as the permission, so that they fit together: true describes a
// file that differs from the original, false one that was not found.
RecogDocComQueryAudioFile queryRecord(bool allowForce)
{
    RecogDocComQueryAudioFile q;
    q.info = allowForce ? "Die vorgefundene Audio-Datei <b>take.wav</b> hat Abweichungen gegenüber dem Original."
                        : "Die zum Projekt gehörige Audio-Datei <b>take.wav</b> konnte nicht gefunden werden.";
    q.details = "<p>Details</p>";
    q.selectText = allowForce ? "Andere Datei wählen..." : "Datei von Hand wählen...";
    q.allowForce = allowForce;
    return q;
}

// Works through the widgets, not the record, so that the dialog reacts as it does to a user. The
// object names must exist in the dialog, since the results of findChild are used without a check.
void typeSection(QDialog &dlg, const char *from, const char *to)
{
    dlg.findChild<QRadioButton *>("rbAreaSection")->click();
    for (auto [name, text] : {std::pair{"edAreaTime0", from}, std::pair{"edAreaTime1", to}}) {
        auto *edit = dlg.findChild<QLineEdit *>(name);
        // Selecting first makes the typed text replace what the field holds; otherwise it would be
        // inserted into it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
}

// Separators become "-", so that the grouping stays visible in the list. The texts keep their
// mnemonic ampersands, as QAction::text() returns them.
QJsonArray menuEntries(QMenu *menu)
{
    QJsonArray list;
    for (QAction *a : menu->actions())
        list.append(a->isSeparator() ? QString("-") : a->text());
    return list;
}

// Stops at the first picture that fails, with the error and no JSON; pictures written before that
// stay in the folder.
int runMainWindow(const QStringList &args)
{
    if (args.size() != 1)
        return probeFail("mainwindow: give one output folder");
    const QString outDir = args.first();
    QString error;
    if (!probeMakeOutDir(outDir, &error))
        return probeFail(error);
    QJsonObject result;
    // The name serves both as the file's stem and as the key in the result. The entry is set to
    // the size alone, so further fields have to be added after the call.
    auto save = [&](QWidget *widget, const QString &name) {
        QSize size;
        if (!probeSaveWidget(widget, outDir + "/" + name + ".png", &size, &error))
            return false;
        result[name] = probeSizeEntry(size);
        return true;
    };

    // The program's icons, style and style sheet, so that the pictures show its colours.
    QPointer<IconManager> iconManager;
    // The pointer from new is not kept; the lines below reach the manager through the QPointer
    // whose address it gets. The same goes for the style manager.
    new IconManager(&iconManager);
    QPointer<StyleManager> styleManager;
    new StyleManager(&styleManager, iconManager);
    // Declared ahead of the kernel and the window, so that the managers are deleted only after
    // both are gone.
    const std::unique_ptr<StyleManager> ownStyle(styleManager);
    const std::unique_ptr<IconManager> ownIcons(iconManager);

    Kernel kernel;
    MainWindow::Parts parts;
    parts.docManager = kernel.docManager();
    parts.styleManager = styleManager;
    MainWindow window(parts);
    if (!save(&window, "mainwindow"))
        return probeFail(error);
    // toObject() gives a copy, so the additions take effect only when the object is put back under
    // its key below.
    QJsonObject main = result["mainwindow"].toObject();
    main["title"] = window.windowTitle();
    QJsonObject menus;
    // menuEntries uses the menu without a check, so every visible entry of the menu bar needs a
    // submenu.
    for (QAction *a : window.menuBar()->actions()) {
        if (a->isVisible())
            menus[a->text()] = menuEntries(a->menu());
    }
    main["menus"] = menus;
    result["mainwindow"] = main;
    window.hide();

    // Each set-up runs on the finished dialog before it is shown, so the picture has its effect.
    // The last scene types an end (0:10) that lies before the start (0:20).
    const struct
    {
        const char *name;
        int channels;
        std::function<void(QDialog &)> setUp;
    } newProjects[] = {
        {"newproject", 2, [](QDialog &) {}},
        {"newproject-singing", 2, [](QDialog &d) { d.findChild<QCheckBox *>("chkSinging")->click(); }},
        {"newproject-mono", 1, [](QDialog &d) { d.findChild<QCheckBox *>("chkSinging")->click(); }},
        {"newproject-reversed", 2, [](QDialog &d) { typeSection(d, "0:20", "0:10"); }},
    };
    for (const auto &scene : newProjects) {
        // A fresh record for each scene: the dialog gets its address, and nothing it might write
        // there reaches the next scene.
        RecogContentInfo info = contentRecord(scene.channels, 205);
        CreateRecogDocDlg dlg(&info, &window);
        scene.setUp(dlg);
        if (!save(&dlg, scene.name))
            return probeFail(error);
        // The buttons' texts as shown, in the language the translators give.
        QJsonArray buttons;
        for (QAbstractButton *b : dlg.findChild<QDialogButtonBox *>()->buttons())
            buttons.append(b->text());
        // Extends the entry that save made; assigning a new object here would lose the size.
        QJsonObject entry = result[scene.name].toObject();
        entry["buttons"] = buttons;
        result[scene.name] = entry;
    }
    for (bool force : {false, true}) {
        RecogDocComQueryAudioFile q = queryRecord(force);
        QueryAudioFileDlg dlg(&q, &window);
        if (!save(&dlg, force ? "query-force" : "query"))
            return probeFail(error);
    }
    probePrintJson(result);
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("mainwindow", "OUTDIR",
                      "the main window without the managers still to come, and the new-project dialogs", runMainWindow);
