#include "StartShell.h"

#include <QDebug>
#include <QLabel>

#include <cstring>

#include "ConstIdentity.h"
#include "gui/app/App.h"

bool displayAvailable(int argc, char **argv)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

int runProgram(App &app)
{
    // Until the kernel and the GUI exist, a plain window with the program's name
    // stands in for the main window. It names the file to open and comes to the
    // front when a later start hands one over.
    QLabel window;
    window.setWindowTitle(APP_NAME_VERSION);
    window.setAlignment(Qt::AlignCenter);
    window.setMinimumSize(480, 240);
    const auto showFile = [&window](const QString &file) {
        window.setText(file.isEmpty() ? APP_NAME_VERSION : file);
    };
    showFile(app.fileToOpen());
    QObject::connect(&app, &App::si_fileOpen, &window, [&window, showFile](const QString &file) {
        qInfo().noquote() << "file to open:" << file;
        if (!file.isEmpty())
            showFile(file);
        window.raise();
        window.activateWindow();
    });
    window.show();
    const int result = app.exec();
    app.writeSettings();
    return result;
}
