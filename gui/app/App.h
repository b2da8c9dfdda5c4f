#pragma once
// The program's application object: it names the program for Qt, joins the
// single-instance group, reads its configuration, the configured language and
// the research flag, installs the translators, keeps the file to open and
// answers later starts and the system's file-open events. It is created first
// and destroyed last; everything reaches it through `theApp`.
//
// Its static functions (folders, language codes, version texts) work before
// the object exists; they answer from AppStatics, which the layers below the
// GUI read directly. GUI thread only, except the statics (any thread).
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "gui/app/AppConfig.h"
#include "vltHelper/SingleApplication.h"

class QTranslator;

class App : public VltHelper::SingleApplication
{
    Q_OBJECT
public:
    App(int &argc, char **argv);
    ~App() override;

    AppConfig config() const { return m_config; }
    // Stores the record but keeps the proxy choice of this run, writes the
    // settings and emits si_configChanged with the stored record.
    void setConfig(AppConfig config);
    // Asks every part that keeps settings to write them now.
    void writeSettings();
    // The file to open: from the command line, a later start or a file-open
    // event; empty when none.
    QString fileToOpen() const { return m_fileToOpen; }

    static QString language();
    static QString helpLanguage();
    static QString translLanguage();
    static bool isForschung();
    static bool isBigSur();
    static QString variant();
    static QString versionText();
    static QString fileVersionText();
    static QString configDir();
    static QString translationsDir();
    static QString examplesDir();
    static QString pluginsDir();
    static QString helpDir();
    static QString qtAssistantDir();
    static QString pythonDir();
    static QString python27Dir();
    static QString documentsDir();
    static QString stdDocDir();
    // The file named on this process's command line, or an empty text.
    static QString commandLineFile();
    // The first argument that does not begin with "-", has a suffix other than
    // "exe" and names an existing file (with "/" separators; a relative name
    // made absolute); empty when none.
    static QString commandLineFileFrom(const QStringList &arguments);

    // Creates and installs the translators of a language, owned by `owner`, in
    // the order that makes the last one searched first: Qt's catalogues
    // (unless the translation language is English), the program's own texts
    // (unless the help language is German), the shared code's texts (unless
    // the translation language is German), the helper library's texts (unless
    // the help language is German). Each is installed whether or not its file
    // loaded. Returns them in installation order.
    static QList<QTranslator *> installTranslators(QObject *owner, const QString &language,
                                                   const QString &translationsDir,
                                                   const QString &includeTranslDir,
                                                   const QString &vltHelperTranslDir);

signals:
    void si_fileOpen(QString sFileName);
    void si_configChanged(AppConfig config);
    void si_writeSettings();

public slots:
    void readMySettings();
    void writeMySettings();
    // "ACTIVATE", optionally "\r" and a file, from a later start: the file
    // becomes the file to open and si_fileOpen brings the window to the front.
    void on_receivedMessage(uint nInstanceId, QByteArray message);

protected:
    bool event(QEvent *e) override;

private:
    QProcessEnvironment environment;
    bool bigSur = false;
    QString m_fileToOpen;
    AppConfig m_config;
};

extern App *theApp;
