#pragma once
// Loads plug-ins by name from the module's plug-in folder and keeps each
// loaded plug-in's root object for the rest of the run (the plug-in is never
// unloaded). A name is given without the platform's suffix: Qt adds it.
//
// GUI thread only.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class PluginManager : public QObject
{
    Q_OBJECT
public:
    // Enters itself into the kernel's guarded pointer.
    explicit PluginManager(QPointer<PluginManager> *guard = nullptr);

    // The cached root object of the plug-in, loaded on first use; null when
    // the plug-in is missing or does not load (nothing is cached then, so the
    // next call tries again).
    QObject *plugin(const QString &name);

private:
    QMap<QString, QObject *> m_plugins;
};
