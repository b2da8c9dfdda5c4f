/*
 * Brackets the application object: checks before it that a window system can be reached, then
 * passes the start on to a running instance or owns the kernel and the GUI around the event loop.
 */
#include "StartShell.h"

#include <QCoreApplication>
#include <QString>

#include <cstring>
#include <memory>

#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "kernel/Kernel.h"
#include "wave/QLame.h"

bool displayAvailable(int argc, char **argv)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    // The option counts only with a value after it: for "prog -platform" argc is 2, so i = 1 fails
    // 1 + 1 < 2 and the loop finds nothing.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

bool handOverToRunningInstance(App &app)
{
    if (!app.isSecondaryInstance() || app.config().allowSeveralInstances)
        return false;
    QString message = QStringLiteral("ACTIVATE");
    if (!app.fileToOpen().isEmpty())
        message += QLatin1Char('\r') + app.fileToOpen();
    app.sendToPrimary(message.toUtf8(), 100);
    return true;
}

int runProgram(App &app)
{
    // Where LAME is looked for, until the sound manager hands the folders over.
    VltHelper::QLame::setSearchFolders({QCoreApplication::applicationDirPath(), VltHelper::QLame::developmentFolder()});
    auto kernel = std::make_unique<Kernel>();
    auto gui = std::make_unique<Gui>();
    const int result = app.exec();
    // Written after the event loop has ended, while the kernel and the GUI still exist.
    app.writeSettings();
    gui.reset();
    kernel.reset();
    return result;
}
