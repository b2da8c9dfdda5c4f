// A plug-in for the plug-in manager's tests: a root object and nothing else.
#include <QObject>
#include <QtPlugin>

class TestPluginRoot : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "de.veltrano.marisco.TestPlugin")
};

#include "TestPluginRoot.moc"
