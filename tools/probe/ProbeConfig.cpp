// marisco-probe config [--select TEXT]... [--click OBJECT]... (--ok | --cancel):
// the settings dialog as the program opens it, over the program's own
// application object, kernel and sound manager and its settings store
// (XDG_CONFIG_HOME chooses it). The steps run in the order given, the event
// loop turning after each; a dialog that a step opens (the sound module's) is
// closed again and named in "dialogs".
#include "ProbeCommand.h"

#include "gui/ConfigDlg.h"
#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "gui/managers/ConfigManager.h"
#include "kernel/Kernel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

struct Step
{
    bool select; // else click
    QString name;
};

struct Scene
{
    QList<Step> steps;
    bool ok = false;
    QJsonObject result;
    QJsonArray otherDialogs;
    QString error;
};

QString pageName(QDialog *dlg)
{
    auto *base = dlg->findChild<QStackedWidget *>(QStringLiteral("wiBase"));
    QWidget *page = base ? base->currentWidget() : nullptr;
    return page ? page->objectName() : QString();
}

// Runs the steps on the open dialog and ends it; an unknown entry or object
// ends it with Cancel and an error.
void play(ConfigDlg *dlg, Scene &scene)
{
    scene.result["pageAtOpen"] = pageName(dlg);
    auto *list = dlg->findChild<QListWidget *>(QStringLiteral("liPages"));
    for (const Step &step : scene.steps) {
        if (step.select) {
            QListWidgetItem *found = nullptr;
            for (int i = 0; list && i < list->count() && !found; ++i)
                if (list->item(i)->text().trimmed() == step.name.trimmed())
                    found = list->item(i);
            if (!found) {
                scene.error = "config: no list entry " + step.name;
                break;
            }
            list->setCurrentItem(found);
        } else {
            auto *widget = dlg->findChild<QWidget *>(step.name);
            if (!widget) {
                scene.error = "config: no object " + step.name;
                break;
            }
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                button->click();
            else
                QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        }
        QCoreApplication::processEvents();
    }
    scene.result["page"] = pageName(dlg);
    QListWidgetItem *current = list ? list->currentItem() : nullptr;
    scene.result["entry"] = current ? current->text() : QString();
    auto *hint = dlg->findChild<QLabel *>(QStringLiteral("lbRestart"));
    scene.result["restartHint"] = hint && !hint->isHidden();
    QJsonArray devices;
    if (auto *box = dlg->findChild<QComboBox *>(QStringLiteral("cbWaveDev")))
        for (int i = 0; i < box->count(); ++i)
            devices.append(box->itemText(i));
    scene.result["devices"] = devices;
    auto *buttons = dlg->findChild<QDialogButtonBox *>(QStringLiteral("buBox"));
    const bool ok = scene.ok && scene.error.isEmpty();
    if (QPushButton *button = buttons ? buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel) : nullptr)
        button->click();
    else
        dlg->reject();
}

int runConfig(const QStringList &args)
{
    Scene scene;
    int endings = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == "--ok" || a == "--cancel") {
            scene.ok = a == "--ok";
            ++endings;
        } else if ((a == "--select" || a == "--click") && i + 1 < args.size()) {
            scene.steps.append({a == "--select", args.at(++i)});
        } else {
            return probeFail("config: unknown or incomplete argument " + a);
        }
    }
    if (endings != 1)
        return probeFail("config: give exactly one of --ok and --cancel");

    // The program's own objects, as its start builds them: the application
    // object (its settings store, its configuration), the kernel with the
    // sound manager, the GUI with the main window and the managers.
    static int argc = 1;
    static char arg0[] = "marisco-probe";
    static char *argv[] = {arg0, nullptr};
    App app(argc, argv);
    auto kernel = std::make_unique<Kernel>();
    auto gui = std::make_unique<Gui>();
    if (!gui->configManager())
        return probeFail("config: the GUI has no configuration manager");

    // Two timers: a timer does not fire again while its own slot runs, and a
    // step's dialog runs inside the slot that plays the steps.
    QTimer watch, closer;
    QObject::connect(&watch, &QTimer::timeout, [&scene, &watch] {
        if (auto *dlg = qobject_cast<ConfigDlg *>(QApplication::activeModalWidget())) {
            watch.stop();
            play(dlg, scene);
        }
    });
    QObject::connect(&closer, &QTimer::timeout, [&scene] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<ConfigDlg *>(modal)) {
            if (auto *other = qobject_cast<QDialog *>(modal)) {
                scene.otherDialogs.append(other->objectName().isEmpty() ? other->windowTitle()
                                                                        : other->objectName());
                other->reject();
            }
        }
    });
    watch.start(20);
    closer.start(20);
    const bool accepted = gui->configManager()->openConfig(QString());
    closer.stop();
    gui.reset();
    kernel.reset();
    if (!scene.error.isEmpty())
        return probeFail(scene.error);
    scene.result["accepted"] = accepted;
    scene.result["dialogs"] = scene.otherDialogs;
    probePrintJson(scene.result);
    return 0;
}

} // namespace

MARISCO_PROBE_APP_COMMAND("config", "[--select TEXT]... [--click OBJECT]... (--ok | --cancel)",
                          "the settings dialog over the program's own objects and settings store; selects list "
                          "entries, clicks widgets by object name, then OK or Cancel",
                          runConfig);
