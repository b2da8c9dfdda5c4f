#pragma once
// The application object's static state, reachable below the GUI: folders,
// language codes, version texts and the research flag. `App` (the program's
// QApplication) fills it at start-up and answers its own statics from it; the
// kernel, the documents and the tools read it here without a GUI header. Until
// `App` sets a value, the defaults below hold (German, no research mode, the
// module folder from the command line or the executable's folder), also before
// any application object exists.
//
// Any thread may read; the setters belong to start-up (GUI thread, before
// workers run) and to tests.
#include <QString>

class AppStatics
{
public:
    // Configured language code ("de", "fi", "gb", "us", "un", "nl", ...).
    static QString language();
    static void setLanguage(const QString &code);

    // The language of the help files, the help pages and the program's own
    // translation file: "us" for "un", else the configured code.
    static QString helpLanguage();
    static QString helpLanguageOf(const QString &code);
    // The language that decides which translators load (and the help viewer's):
    // "en" for "gb", "us" and "un", else the configured code.
    static QString translLanguage();
    static QString translLanguageOf(const QString &code);

    // Research mode ("forschung.ini").
    static bool isForschung();
    static void setForschung(bool on);

    // The program variant, part of help paths, icon names and the style sheet.
    static QString variant();
    // "1.0 - 00": major, minor and the two-digit build.
    static QString versionText();
    // "1.0.0.2": the executable's file and product version.
    static QString fileVersionText();

    // The module folder: set explicitly, else "-moduleDir=" from the command
    // line, else the executable's folder (before an application object exists:
    // the folder of the running executable).
    static QString moduleDir();
    static void setModuleDir(const QString &dir);

    // Folders below the module folder.
    static QString configDir();       // + "/config": distrib.ini, forschung.ini
    static QString translationsDir(); // + "/translations"
    static QString examplesDir();     // + "/examples"
    static QString pluginsDir();      // + "/plugins"
    static QString helpDir();         // + "/help"
    static QString pythonDir();       // the module folder (the score library's scripts)
    static QString python27Dir();     // + "/Python27" (script home of the score library)
    // The help viewer's folder: Qt's binaries folder, where Debian installs it.
    static QString qtAssistantDir();

    // The user's documents folder + "/Veltrano Marisco"; created again on every
    // call when missing (the user may delete it while the program runs).
    static QString documentsDir();
    // Default folder of file dialogs and exports: the documents folder.
    static QString stdDocDir();

    // The configured language of "distrib.ini" in the config folder (key
    // "language"); "de" when the file, the key or a plain text value is missing.
    static QString readDistribLanguage(const QString &configDir);
    // The research flag of "forschung.ini" (key "forschung"); false when the
    // file or the key is missing or the value is no bool.
    static bool readForschungFlag(const QString &configDir);

    // The application name for Qt's settings store: the product name's
    // backslash ("Veltrano Marisco\1", a registry sub-key on Windows) becomes a
    // sub-folder, so the store is "veltrano-software/Veltrano Marisco/1.conf".
    // Every settings store of the program is named through this mapping.
    static QString settingsApplicationName(const QString &name);
};
