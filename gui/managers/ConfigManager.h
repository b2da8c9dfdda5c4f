#pragma once
// The program's global settings: the action "Einstellungen..." and the
// settings dialog, which edits copies of the application's configuration and
// of the sound manager's output configuration. Only OK hands the copies back
// to their owners; Cancel changes nothing. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QAction;

class ConfigManager : public QObject
{
    Q_OBJECT
public:
    enum ActionIndex
    {
        ACT_CONFIG = 0,
        NUM_ACTIONS = 1,
    };

    // Enters itself into guardedPtr (the GUI object's pointer) and creates its action.
    explicit ConfigManager(QPointer<ConfigManager> *guardedPtr = nullptr, QObject *parent = nullptr);
    ~ConfigManager() override;
    ConfigManager(const ConfigManager &) = delete;
    ConfigManager &operator=(const ConfigManager &) = delete;

    // The object names of the dialog's pages, which its page list names.
    static QString expertPageName();
    static QString playbackPageName();

    // Null for an index outside the actions.
    QAction *action(int index) const;

public slots:
    void on_config();
    // Runs the settings dialog on the main window, showing the named page (an
    // empty name: the page shown last). True when the user pressed OK and the
    // edited configurations went to the application object and the sound
    // manager.
    bool openConfig(QString page);

private:
    void createActions();

    QVector<QAction *> m_actions;
};
