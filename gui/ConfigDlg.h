#pragma once
// The dialog "Einstellungen": a list of page entries beside a stack of pages
// that edit the caller's copies of the application's configuration and the
// sound output configuration through one binding. Headers in the list lead to
// the first page below them; the page shown when the dialog closes is shown
// again the next time. GUI thread only.
#include <QDialog>
#include <QString>

class ConfigExpertPage;
class ConfigPlaybackPage;
class QListWidgetItem;
class QSettings;
struct AppConfig;
struct ConfigDlgForm;
struct SoundManagConfig;

namespace VltHelper {
class GuiDataSync;
}

class ConfigDlg : public QDialog
{
    Q_OBJECT
public:
    // Item data of the page list's entries.
    enum EntryRole
    {
        ROLE_HEADER = Qt::UserRole,
        ROLE_PAGE = Qt::UserRole + 1,
        ROLE_HELP = Qt::UserRole + 2,
    };

    // Both records must outlive the dialog; the pages write into them at once.
    ConfigDlg(AppConfig *appConfig, SoundManagConfig *soundConfig, QWidget *parent = nullptr);
    // Stores the page shown under "currentTab".
    ~ConfigDlg() override;

    // The help target of the dialog when no entry with one is current.
    static QString helpTarget() { return QStringLiteral("config"); }

public slots:
    // Selects the first page entry naming the page (without the list's
    // signals) and shows the page. A name no entry carries changes nothing.
    void activatePage(QString sPage);
    // The entry's page on the next turn of the event loop, so that choosing a
    // header moves the selection to the page entry below it.
    void on_liPages(QListWidgetItem *pItem);
    // The current entry's help target, else the dialog's, through the help
    // manager (the GUI's help requests while there is none).
    void on_help();

private:
    ConfigDlgForm *ui;
    VltHelper::GuiDataSync *sync;
    QSettings *settings;
    ConfigExpertPage *expertPage;
    ConfigPlaybackPage *playbackPage;
};
