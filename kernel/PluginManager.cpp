#include "kernel/PluginManager.h"

#include "AppStatics.h"

#include <QPluginLoader>

PluginManager::PluginManager(QPointer<PluginManager> *guard)
{
    if (guard)
        *guard = this;
}

QObject *PluginManager::plugin(const QString &name)
{
    const auto cached = m_plugins.constFind(name);
    if (cached != m_plugins.constEnd())
        return cached.value();
    // The loader goes at once; its destructor does not unload, so the
    // plug-in stays for the rest of the run.
    QPluginLoader loader(AppStatics::pluginsDir() + "/" + name);
    QObject *root = loader.instance();
    if (root)
        m_plugins.insert(name, root);
    return root;
}
