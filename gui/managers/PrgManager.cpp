/*
 * Builds the about, about-Qt and update actions and connects the program to an updater plug-in
 * that may be absent. The plug-in is looked up once, in the constructor, and each later use of it
 * tests the pointer first. The about box is put together from aboutHeading, creditsText and
 * aboutRows, with the acknowledgements as its detail text. When the updater wants to quit, the
 * main window decides, and its answer goes back through a reference argument.
 */
#include "PrgManager.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "ConstIdentity.h"
#include "IconManager.h"
#include "Stavira.h"
#include "ToolsGui.h"
#include "ToolsMsgBox.h"
#include "VltUpdaterInterface.h"
#include "gui/MainWindow.h"
#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "kernel/Kernel.h"
#include "kernel/PluginManager.h"
#include "kernel/sound/SoundManager.h"

namespace {

// Null while there is no GUI; the message boxes then open without a parent.
QWidget *mainWindow()
{
    return theGui ? static_cast<QWidget *>(theGui->mainWindow()) : nullptr;
}

} // namespace

PrgManager::PrgManager(QPointer<PrgManager> *guardedPtr)
{
    if (guardedPtr)
        *guardedPtr = this;
    // The plug-in manager must already exist, since the lookup is not repeated. The pointer is
    // borrowed: the destructor does not delete the updater.
    if (theKernel && theKernel->pluginManager()) {
        if (QObject *root = theKernel->pluginManager()->plugin(UPDATER_PLUGIN))
            m_updater = qobject_cast<VltUpdaterInterface *>(root);
    }
    createActions();
}

PrgManager::~PrgManager() = default;

void PrgManager::createActions()
{
    // The text is a finished QString because it can contain the program name, so this table is
    // built anew on each call, while the status tips are literals translated in the loop.
    struct Row
    {
        QString text;
        const char *statusTip;
        QAction::MenuRole role;
        void (PrgManager::*slot)();
    };
    const Row rows[] = {
        {tr("&Info über %1...").arg(APP_NAME), QT_TR_NOOP("Info über das Programm anzeigen"), QAction::AboutRole,
         &PrgManager::on_info},
        {tr("Info über &Qt..."), QT_TR_NOOP("Info zur Oberflächen-Bibliothek Qt anzeigen"), QAction::AboutQtRole,
         &PrgManager::on_infoQt},
        {tr("&Online-Aktualisierung..."), QT_TR_NOOP("Einstellungen zur kostenlosen Online-Aktualisierung"),
         QAction::NoRole, &PrgManager::on_update},
    };
    // The append order has to match ActionIndex, which the icon lines below and action() use as
    // positions.
    for (const Row &row : rows) {
        auto *action = new QAction(row.text, this);
        action->setStatusTip(tr(row.statusTip));
        // On macOS the role decides whether Qt moves an entry to the application menu. NoRole
        // keeps the update entry where it was put, whereas the default role would let Qt guess
        // from the text.
        action->setMenuRole(row.role);
        connect(action, &QAction::triggered, this, row.slot);
        m_actions << action;
    }
    // Icons are set only if the icon manager exists by now; otherwise the actions stay without
    // them, as nothing here sets them later.
    if (theGui && theGui->iconManager()) {
        m_actions[ACT_INFO]->setIcon(theGui->iconManager()->prgIcon());
        m_actions[ACT_INFO_QT]->setIcon(theGui->iconManager()->icon(QStringLiteral("qt")));
    }
    for (QAction *action : qAsConst(m_actions))
        appendShortcutsToToolTip(action);
}

QAction *PrgManager::action(int index) const
{
    return index >= 0 && index < m_actions.size() ? m_actions[index] : nullptr;
}

QString PrgManager::aboutHeading()
{
    return APP_NAME + QLatin1Char(' ') + App::versionText();
}

// A component that is not available keeps its row with an empty version, so the table has the same
// rows in every case.
QVector<QPair<QString, QString>> PrgManager::aboutRows() const
{
    Stavira *score = theKernel ? theKernel->staviraLib() : nullptr;
    SoundManager *sound = theKernel ? theKernel->soundManager() : nullptr;
    return {
        {APP_NAME, App::fileVersionText()},
        {QStringLiteral("Stavira"), Stavira::version()},
        {QStringLiteral("QuaZIP"), Stavira::quazipVersion()},
        {QStringLiteral("RtfEmfLib"), Stavira::rtfEmfLibVersion()},
        {QStringLiteral("PythonSupport"), score ? score->pythonSupportVersion() : QString()},
        {QStringLiteral("veltrano-tune"), sound ? sound->soundModuleVersion() : QString()},
        {UPDATER_PLUGIN, m_updater ? m_updater->version() : QString()},
        {QStringLiteral("Qt Runtime"), QString::fromLatin1(qVersion())},
    };
}

QString PrgManager::creditsText()
{
    return QCoreApplication::translate("Global", "%1 wird von Veltrano Software entwickelt.").arg(APP_NAME);
}

QString PrgManager::acknowledgementsText()
{
    // The literal is also the key for the translation in the context "Global": changing a single
    // character detaches existing translations. It uses plain line breaks because the detail area
    // of a message box shows plain text.
    return QCoreApplication::translate(
        "Global",
        "%1 verwendet die folgenden Bibliotheken, Schriften und Klänge. Wir danken ihren Autorinnen und "
        "Autoren.\n\n"
        "Qt 5.15 (Core, Gui, Widgets, Network, Xml, Concurrent, Multimedia, Svg, Script), "
        "The Qt Company Ltd. und weitere: GNU Lesser General Public License v3.\n"
        "Qt Assistant (Hilfe-Anzeige, eigenes Programm aus Qt Tools): GNU General Public License v3.\n"
        "FluidSynth (Klangerzeugung): GNU Lesser General Public License v2.1 oder neuer.\n"
        "LAME, libmp3lame (MP3-Dekodierung): GNU Lesser General Public License v2 oder neuer.\n"
        "FFmpeg, libavformat, libavcodec, libswresample und libavutil (Windows-Media-Dateien): GNU Lesser "
        "General Public License v2.1 oder neuer; in Builds mit GPL-Teilen wie dem von Debian GNU General "
        "Public License v2 oder neuer.\n"
        "Bravura (Notenschrift), Steinberg Media Technologies GmbH: SIL Open Font License 1.1.\n"
        "Fluid (R3) General MIDI SoundFont (FluidR3_GM.sf2), Frank Wen: MIT-Lizenz.")
        .arg(APP_NAME);
}

QString PrgManager::aboutText() const
{
    QString table;
    // Names and versions are escaped because the result is rich text. Passing both values to one
    // arg() call replaces them in a single pass, so a "%2" inside a name would not be taken for a
    // placeholder.
    for (const auto &row : aboutRows())
        table += QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                     .arg(row.first.toHtmlEscaped(), row.second.toHtmlEscaped());
    return QStringLiteral("<h3>%1</h3><p>%2</p><table>%3</table>")
        .arg(aboutHeading().toHtmlEscaped(), creditsText().toHtmlEscaped(), table);
}

// Meant to be called once: a second call would repeat the connections, and each updater signal
// would then run its slot twice.
void PrgManager::attachUpdater()
{
    if (!m_updater)
        return;
    m_updater->setLanguage(App::language());
    m_updater->setProductName(APP_NAME);
    m_updater->attachToWindow(mainWindow());
    QObject *object = m_updater->object();
    if (!object)
        return;
    // The updater is known here only as a QObject, so the signals and slots are named as text and
    // matched at run time; a misspelt name gives a warning, not a compile error.
    connect(object, SIGNAL(updateFound()), object, SLOT(showUpdateDialog()));
    // The answer travels back in the reference: the slot must run before the
    // signal returns.
    connect(object, SIGNAL(requestQuit(bool &)), this, SLOT(on_requestQuit(bool &)), Qt::DirectConnection);
}

void PrgManager::scheduleUpdateCheck()
{
    if (!m_updater)
        return;
    if (QObject *object = m_updater->object())
        QTimer::singleShot(UPDATE_CHECK_DELAY_MS, object, SLOT(check()));
}

void PrgManager::on_info()
{
    QMessageBox box(mainWindow());
    box.setWindowTitle(tr("Info über %1").arg(APP_NAME));
    if (theGui && theGui->iconManager())
        box.setIconPixmap(theGui->iconManager()->prgIcon().pixmap(64, 64));
    // Set explicitly so that the HTML from aboutText is rendered without relying on Qt's detection
    // of rich text.
    box.setTextFormat(Qt::RichText);
    box.setText(aboutText());
    box.setDetailedText(acknowledgementsText());
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void PrgManager::on_infoQt()
{
    QApplication::aboutQt();
}

void PrgManager::on_update()
{
    if (m_updater) {
        m_updater->showSettings();
        return;
    }
    msgBoxCritical(mainWindow(), tr("Online-Aktualisierung"),
                   tr("Das Plugin für die Online-Aktualisierung ist nicht verfügbar."), QString(), QMessageBox::Ok);
}

void PrgManager::on_requestQuit(bool &bQuitOk)
{
    QWidget *window = mainWindow();
    // close() returns false when the window's close event is ignored. Without a window nothing can
    // object, so quitting is allowed.
    bQuitOk = window ? window->close() : true;
}
