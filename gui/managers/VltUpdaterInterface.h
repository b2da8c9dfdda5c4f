#pragma once
// The online updater plug-in ("vltUpdater" in the plug-in folder), as the
// program uses it: the plug-in's root object implements this interface. Its
// object (object()) also has the signals updateFound() and requestQuit(bool&)
// and the slots showUpdateDialog() and check(), which the program reaches by
// name. GUI thread only.
#include <QObject>
#include <QString>
#include <QtPlugin>

class QWidget;

class VltUpdaterInterface
{
public:
    virtual ~VltUpdaterInterface() = default;

    // The configured language code ("de", "gb", "un", ...).
    virtual void setLanguage(const QString &language) = 0;
    // The window the updater's dialogs belong to.
    virtual void attachToWindow(QWidget *window) = 0;
    virtual void setProductName(const QString &name) = 0;
    // The plug-in's object, carrying the signals and slots named above.
    virtual QObject *object() = 0;
    // For the about information.
    virtual QString version() = 0;
    // The updater's settings (schedule, a check now).
    virtual void showSettings() = 0;
};

#define VltUpdaterInterface_iid "com.veltrano.vltUpdater.VltUpdaterInterface/1.0"
Q_DECLARE_INTERFACE(VltUpdaterInterface, VltUpdaterInterface_iid)
