/*
 * Requests arrive by several routes and meet in openTarget, which either triggers one of the
 * manager's own actions or hands the launcher the address of a page section. The constructor
 * configures the launcher first, then registers the two process-wide handlers and builds the
 * actions, on whose order in m_actions the ActionIndex values and openTarget rely. Those handlers
 * refer to this object, so the destructor has to withdraw them unless a later manager has taken
 * them over.
 */
#include "HelpManager.h"

#include <QAction>
#include <QDebug>
#include <QDesktopServices>
#include <QKeySequence>

#include "HelpFiles.h"
#include "ToolsGui.h"
#include "gui/HelpRequests.h"
#include "gui/app/App.h"
#include "kernel/Kernel.h"
#include "kernel/sound/SoundManager.h"
#include "vltHelper/QtAssistant.h"

namespace {

const QString HELP_SCHEME = QStringLiteral("help");

// The manager that holds the handlers now: one going away takes them along
// only when they are its own.
QPointer<HelpManager> &handlerOwner()
{
    // A guarded pointer becomes null by itself when its manager dies, so it cannot match a later
    // manager that happens to get the same address.
    static QPointer<HelpManager> owner;
    return owner;
}

} // namespace

HelpManager::HelpManager(QPointer<HelpManager> *guardedPtr) : m_launcher(std::make_unique<VltHelper::QtAssistant>())
{
    if (guardedPtr)
        *guardedPtr = this;

    m_launcher->setDir(App::qtAssistantDir());
    m_launcher->setProgramName(viewerProgramName());
    m_launcher->setLanguage(App::translLanguage());
    m_launcher->setCollectionFile(collectionFile());
    m_launcher->setStartHint(
        tr("Hinweis für Entwickler: Qt Assistant gehört zum Debian-Paket \"qt5-assistant\", das tools/setup.sh "
           "installiert; die Hilfe-Collections schreibt der Build nach \"%1\".")
            .arg(App::helpDir()));
    m_launcher->setCacheDirName(helpFiles::cacheDirName());

    // Qt calls the slot by this name at run time. Renaming on_helpUrl or changing its QUrl
    // parameter still compiles, but "help:" links would then no longer reach it.
    QDesktopServices::setUrlHandler(HELP_SCHEME, this, "on_helpUrl");
    setHelpTargetHandler([this](const QString &target) { openTarget(target); });
    handlerOwner() = this;

    createActions();

    // The connection is tried just once, here, so the kernel and its sound manager must exist
    // before this object for sound help requests to arrive.
    if (theKernel && theKernel->soundManager())
        connect(theKernel->soundManager(), &SoundManager::si_help, this, &HelpManager::on_soundHelp);
}

HelpManager::~HelpManager()
{
    // The guarded pointer still holds this object here, because QObject's own destructor, which
    // clears it, runs after this body. If a second manager was built meanwhile, the pointer names
    // that one and its handlers stay.
    if (handlerOwner() == this) {
        QDesktopServices::unsetUrlHandler(HELP_SCHEME);
        setHelpTargetHandler({});
    }
}

void HelpManager::createActions()
{
    // The table is static and holds only untranslated literals marked for translation; tr() runs
    // in the loop below, so each construction uses the language installed at that time.
    struct Row
    {
        const char *text;
        const char *statusTip;
        void (HelpManager::*slot)();
    };
    static const Row rows[] = {
        {QT_TR_NOOP("I&nhalt"), QT_TR_NOOP("Inhaltsverzeichnis der Hilfe anzeigen"), &HelpManager::on_helpContents},
        {QT_TR_NOOP("&Stichwortsuche"), QT_TR_NOOP("Stichwortsuche (Index) der Hilfe anzeigen"),
         &HelpManager::on_helpIndex},
        {QT_TR_NOOP("&PDF-Handbuch"), QT_TR_NOOP("Das Handbuch als PDF-Dokument anzeigen"), &HelpManager::on_helpPdf},
    };
    // The rows must stand in the order of ActionIndex, since the append position becomes the index
    // by which action() and openTarget find an entry.
    for (const Row &row : rows) {
        auto *action = new QAction(tr(row.text), this);
        action->setStatusTip(tr(row.statusTip));
        connect(action, &QAction::triggered, this, row.slot);
        m_actions << action;
    }
    m_actions[ACT_CONTENTS]->setShortcuts(QKeySequence::HelpContents);
    for (QAction *action : qAsConst(m_actions))
        appendShortcutsToToolTip(action);
}

QAction *HelpManager::action(int index) const
{
    return index >= 0 && index < m_actions.size() ? m_actions[index] : nullptr;
}

QString HelpManager::viewerProgramName()
{
    return QStringLiteral("assistant");
}

QString HelpManager::collectionFile()
{
    return App::helpDir() + QLatin1Char('/') + helpFiles::baseName(App::helpLanguage()) + QStringLiteral(".qhc");
}

QString HelpManager::pdfFile()
{
    return App::helpDir() + QLatin1Char('/') + helpFiles::baseName(App::helpLanguage()) + QStringLiteral(".pdf");
}

// The target becomes the fragment, percent-encoded as UTF-8 so that blanks or "#" cannot break the
// address: the target "a b" ends it with "#a%20b".
QString HelpManager::helpAddress(const QString &target)
{
    // Written out rather than through QUrl, which would lower the host's
    // case; the viewer matches the namespace either way.
    const QString variant = App::variant();
    const QString language = App::helpLanguage();
    return QStringLiteral("qthelp://") + helpFiles::helpNamespace(variant, language) + QLatin1Char('/')
        + helpFiles::VIRTUAL_FOLDER + QLatin1Char('/') + helpFiles::pageName(variant, language) + QLatin1Char('#')
        + QString::fromLatin1(QUrl::toPercentEncoding(target));
}

bool HelpManager::isSendableTarget(const QString &target)
{
    return !VltHelper::QtAssistant::holdsCommandSeparator(target);
}

void HelpManager::openTarget(QString sTarget)
{
    // The special targets go through the actions, so a link takes the same path as the menu entry:
    // trigger() emits triggered, which runs on_helpContents or on_helpPdf.
    if (sTarget == TARGET_CONTENTS) {
        m_actions[ACT_CONTENTS]->trigger();
        return;
    }
    if (sTarget == TARGET_PDF) {
        m_actions[ACT_PDF]->trigger();
        return;
    }
    // A help link may come from outside (the news feed): it must not smuggle
    // a second command to the viewer.
    if (!isSendableTarget(sTarget)) {
        qDebug() << "HelpManager: help target with a command separator not opened:" << sTarget;
        return;
    }
    m_launcher->setSource(helpAddress(sTarget));
}

void HelpManager::on_helpUrl(QUrl url)
{
    // This runs inside QDesktopServices::openUrl, which passes a URL opened
    // from within a handler straight to the desktop, past every handler: the
    // PDF manual's local-file URL is opened once the call has returned.
    const QString target = url.fileName(QUrl::FullyDecoded);
    QMetaObject::invokeMethod(
        this, [this, target] { openTarget(target); }, Qt::QueuedConnection);
}

void HelpManager::on_helpContents()
{
    m_launcher->showContents();
}

void HelpManager::on_helpIndex()
{
    m_launcher->showIndex();
}

void HelpManager::on_helpPdf()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(pdfFile()));
}

void HelpManager::on_soundHelp(QString sTarget)
{
    Q_UNUSED(sTarget)
    openTarget(QStringLiteral("configPlayback"));
}
