/*
 * Sets up the process-wide state in a fixed order: names, instance group, settings, language,
 * translators, proxy, file to open. Each step relies on earlier ones, so moving one can make it
 * read defaults or the wrong store. Files reach the GUI in two ways: m_fileToOpen keeps one until
 * the GUI asks for it, and si_fileOpen reports those that arrive later. The static getters pass
 * straight on to AppStatics.
 */
#include "App.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QTranslator>

#include <clocale>

#include "AppStatics.h"
#include "ConstIdentity.h"

// Set first in the constructor and null again once the destructor runs, so code that may run
// outside that span tests it.
App *theApp = nullptr;

namespace {

const QString SETTINGS_SUBGRP_CONFIG = QStringLiteral("config");
const QString MESSAGE_ACTIVATE = QStringLiteral("ACTIVATE");

// Joining: secondary instances admitted (main refuses them when several
// instances are off), per-user group, the primary told of secondary starts.
constexpr int INSTANCE_OPTIONS = VltHelper::SingleApplication::PerUser
    | VltHelper::SingleApplication::NotifyPrimaryOfSecondary;
constexpr int INSTANCE_TIMEOUT_MS = 100;

} // namespace

App::App(int &argc, char **argv)
    : VltHelper::SingleApplication(argc, argv, false)
    , environment(QProcessEnvironment::systemEnvironment())
{
    theApp = this;
    // Lets si_configChanged carry the record through queued connections as well.
    qRegisterMetaType<AppConfig>("AppConfig");
    // Numbers are read and written with a decimal point, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // The instance group's name is made of these names: set them before joining.
    setOrganizationName(ORG_NAME);
    setOrganizationDomain(ORG_DOMAIN);
    setApplicationName(AppStatics::settingsApplicationName(APP_SETTINGS_NAME));
    joinInstanceGroup(true, INSTANCE_OPTIONS, INSTANCE_TIMEOUT_MS);
    connect(this, &SingleApplication::receivedMessage, this, &App::on_receivedMessage);
    // QSettings without arguments finds its store by the organisation and application names, so
    // this must follow the calls that set them.
    readMySettings();
    connect(this, &App::si_writeSettings, this, &App::writeMySettings);
    // Must precede installTranslators, which gets its language from the value set here.
    AppStatics::setLanguage(AppStatics::readDistribLanguage(configDir()));
    AppStatics::setForschung(AppStatics::readForschungFlag(configDir()));
    installTranslators(this, language(), translationsDir(), QStringLiteral(":/include/transl"),
                       QStringLiteral(":/vltHelper/transl"));
    QNetworkProxyFactory::setUseSystemConfiguration(m_config.proxyAtStart);
    documentsDir();
    // No signal is sent here: the GUI does not exist yet and fetches the file through fileToOpen()
    // later.
    const QString file = commandLineFile();
    if (!file.isEmpty())
        m_fileToOpen = file;
}

App::~App()
{
    theApp = nullptr;
}

void App::setConfig(AppConfig config)
{
    // If a run began with the system proxy off and the user turns it on, useSystemProxy becomes
    // true but proxyAtStart stays false; the next start reads both as true.
    config.proxyAtStart = m_config.proxyAtStart;
    m_config = config;
    writeMySettings();
    emit si_configChanged(m_config);
}

// Only sends the signal: this object writes its own record through the connection made in the
// constructor, and other parts connect their own writers.
void App::writeSettings()
{
    emit si_writeSettings();
}

// The keys lie two groups deep, under SETTINGS_GRP_APP and then "config". Reading also resets
// proxyAtStart to the stored choice, so this belongs to start-up, and it does not emit
// si_configChanged.
void App::readMySettings()
{
    QSettings settings;
    settings.beginGroup(SETTINGS_GRP_APP);
    m_config.serialize(settings, SETTINGS_SUBGRP_CONFIG, false);
    settings.endGroup();
}

void App::writeMySettings()
{
    QSettings settings;
    settings.beginGroup(SETTINGS_GRP_APP);
    m_config.serialize(settings, SETTINGS_SUBGRP_CONFIG, true);
    settings.endGroup();
}

void App::on_receivedMessage(uint nInstanceId, QByteArray message)
{
    Q_UNUSED(nInstanceId)
    const QStringList parts = QString::fromUtf8(message).split(QLatin1Char('\r'), Qt::KeepEmptyParts);
    // Splitting an empty message still yields one empty part, so first() is valid and the message
    // is ignored.
    if (parts.first() != MESSAGE_ACTIVATE)
        return;
    const QString file = parts.size() > 1 ? parts.at(1) : QString();
    // A bare "ACTIVATE" only brings the window to the front: it must not erase a
    // file from the command line that the GUI has not opened yet.
    if (!file.isEmpty())
        m_fileToOpen = file;
    // A trace of the channel between starts: the GUI may drop the file while busy.
    qInfo().noquote() << "file to open:" << file;
    // Passes on this message's file, not m_fileToOpen: after a bare "ACTIVATE" the text is empty,
    // so the window comes forward without an earlier file being opened again.
    emit si_fileOpen(file);
}

bool App::event(QEvent *e)
{
    if (e->type() == QEvent::FileOpen) {
        // Stored before the signal, because the event may come before the GUI has connected; the
        // GUI then finds the file through fileToOpen().
        m_fileToOpen = static_cast<QFileOpenEvent *>(e)->file();
        emit si_fileOpen(m_fileToOpen);
    }
    return SingleApplication::event(e);
}

QString App::language() { return AppStatics::language(); }
QString App::helpLanguage() { return AppStatics::helpLanguage(); }
QString App::translLanguage() { return AppStatics::translLanguage(); }
bool App::isForschung() { return AppStatics::isForschung(); }
bool App::isBigSur() { return false; }
QString App::variant() { return AppStatics::variant(); }
QString App::versionText() { return AppStatics::versionText(); }
QString App::fileVersionText() { return AppStatics::fileVersionText(); }
QString App::configDir() { return AppStatics::configDir(); }
QString App::translationsDir() { return AppStatics::translationsDir(); }
QString App::examplesDir() { return AppStatics::examplesDir(); }
QString App::pluginsDir() { return AppStatics::pluginsDir(); }
QString App::helpDir() { return AppStatics::helpDir(); }
QString App::qtAssistantDir() { return AppStatics::qtAssistantDir(); }
QString App::pythonDir() { return AppStatics::pythonDir(); }
QString App::python27Dir() { return AppStatics::python27Dir(); }
QString App::documentsDir() { return AppStatics::documentsDir(); }
QString App::stdDocDir() { return AppStatics::stdDocDir(); }

QString App::commandLineFile()
{
    return commandLineFileFrom(QCoreApplication::arguments());
}

// The list normally begins with the program itself, which is passed over for its "exe" suffix or
// for having none. From "prog.exe", "-x", "a.dat" the result is the absolute path of a.dat if that
// file exists, otherwise empty.
QString App::commandLineFileFrom(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        if (arg.startsWith(QLatin1Char('-')))
            continue;
        const QString path = QDir::fromNativeSeparators(arg);
        const QFileInfo info(path);
        // Lower case, so that "EXE" is excluded too.
        const QString suffix = info.suffix().toLower();
        if (!suffix.isEmpty() && suffix != QLatin1String("exe") && info.isFile()) {
            // A name relative to this start's folder would mean another file
            // (or none) to a running instance started elsewhere.
            return info.isRelative() ? info.absoluteFilePath() : path;
        }
    }
    return QString();
}

// The program's source texts are German and Qt's are English, so neither needs a catalogue for its
// own language. With both codes "de" only Qt's three are installed, with both "en" only the other
// three, and with "fr" for translation and "en" for help all six.
QList<QTranslator *> App::installTranslators(QObject *owner, const QString &language,
                                             const QString &translationsDir, const QString &includeTranslDir,
                                             const QString &vltHelperTranslDir)
{
    QList<QTranslator *> installed;
    const auto install = [&](const QString &name, const QString &dir) {
        auto *translator = new QTranslator(owner);
        // Qt's search: name.qm, then the name cut back at its last "_".
        translator->load(name, dir);
        // A translator whose file did not load finds no text, so the lookup simply goes on to the
        // next.
        QCoreApplication::installTranslator(translator);
        installed.append(translator);
    };
    const QString transl = AppStatics::translLanguageOf(language);
    const QString help = AppStatics::helpLanguageOf(language);
    if (transl != QLatin1String("en")) {
        // Uses the language as passed, not transl: for "pt_BR" the load tries qtbase_pt_BR before
        // qtbase_pt.
        for (const char *catalogue : {"qtbase", "qtmultimedia", "qtscript"})
            install(QLatin1String(catalogue) + QLatin1Char('_') + language, translationsDir);
    }
    if (help != QLatin1String("de"))
        install(QStringLiteral("vltTrellune_") + help, translationsDir);
    if (transl != QLatin1String("de"))
        install(QStringLiteral("include_") + transl, includeTranslDir);
    if (help != QLatin1String("de"))
        install(QStringLiteral("vltHelper_") + help, vltHelperTranslDir);
    return installed;
}
