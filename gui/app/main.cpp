// The desktop program: the application object first; a later start either
// hands its file to the running instance and ends, or runs a program of its own.
#include <cstdio>

#include "gui/app/App.h"
#include "gui/app/StartShell.h"

int main(int argc, char **argv)
{
    if (!displayAvailable(argc, argv)) {
        std::fputs("marisco: the desktop program needs a display (none of DISPLAY, WAYLAND_DISPLAY, "
                   "QT_QPA_PLATFORM is set)\n",
                   stderr);
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    App app(argc, argv);
    app.processEvents();
    if (handOverToRunningInstance(app))
        return 0;
    return runProgram(app);
}
