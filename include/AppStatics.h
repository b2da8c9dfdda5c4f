#pragma once
// The application object's static state, reachable below the GUI: folders,
// language codes and the research flag. `App` (the program's QApplication)
// fills it at start-up and answers its own statics from it; the kernel, the
// documents and the tools read it here without a GUI header. Until `App` sets
// a value, the defaults below hold (German, no research mode, the module
// folder from the command line or the executable's folder).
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

    // Research mode ("forschung.ini").
    static bool isForschung();
    static void setForschung(bool on);

    // The module folder: set explicitly, else "-moduleDir=" from the command
    // line, else the executable's folder (needs the application object).
    static QString moduleDir();
    static void setModuleDir(const QString &dir);

    // The user's documents folder + "/Veltrano Marisco"; created again on every
    // call when missing (the user may delete it while the program runs).
    static QString documentsDir();

    // The application name for Qt's settings store: the product name's
    // backslash ("Veltrano Marisco\1", a registry sub-key on Windows) becomes a
    // sub-folder, so the store is "veltrano-software/Veltrano Marisco/1.conf".
    static QString settingsApplicationName(const QString &name);
};
