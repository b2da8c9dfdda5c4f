// An online updater plug-in for tests, built only into a test folder (never
// into the program's plug-in folder). It records every call it gets, in
// order, in its property "calls", keeps the window it was given in "window",
// and lets the test fire its signals: emitUpdateFound() and askQuit(), which
// returns the program's answer to requestQuit(bool&).
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <QtPlugin>

#include "VltUpdaterInterface.h"

class TestUpdater : public QObject, public VltUpdaterInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VltUpdaterInterface_iid)
    Q_INTERFACES(VltUpdaterInterface)
public:
    void setLanguage(const QString &language) override { record("setLanguage " + language); }
    void attachToWindow(QWidget *window) override
    {
        setProperty("window", QVariant::fromValue(reinterpret_cast<quintptr>(window)));
        record("attachToWindow");
    }
    void setProductName(const QString &name) override { record("setProductName " + name); }
    QObject *object() override { return this; }
    QString version() override { return QStringLiteral("2.4.1 (test)"); }
    void showSettings() override { record("showSettings"); }

    Q_INVOKABLE void emitUpdateFound() { emit updateFound(); }
    Q_INVOKABLE bool askQuit()
    {
        bool ok = true;
        emit requestQuit(ok);
        record(ok ? "quit answered true" : "quit answered false");
        return ok;
    }

signals:
    void updateFound();
    void requestQuit(bool &bQuitOk);

public slots:
    void showUpdateDialog() { record("showUpdateDialog"); }
    void check() { record("check"); }

private:
    void record(const QString &call) { setProperty("calls", property("calls").toStringList() << call); }
};

#include "TestUpdater.moc"
