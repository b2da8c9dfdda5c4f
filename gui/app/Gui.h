#pragma once
// The GUI half of the running program, created after the kernel and destroyed
// before it: it registers the GUI's meta types, creates the GUI managers in a
// fixed order, gives the program its window icon, creates and shows the main
// window, runs the program-wide 50 ms animation timer, answers the kernel's
// requests for progress dialogs, and drives the start-up chain that opens the
// file named at start and greets the user. Everything reaches it through
// theGui.
//
// Managers whose part of the program has not joined yet are absent: their
// getters give null, and every caller treats null as "not there".
//
// GUI thread only, except the two progress slots, which run on the thread that
// emits the kernel's signals (the GUI thread in this program).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CBackgrWorkGroup;
class CBackgrWorkProt;
class ConfigManager;
class DisplayManager;
class EditManager;
class GuiDocManager;
class HelpManager;
class IconManager;
class MainWindow;
class PrgManager;
class RemoteManager;
class ScrollZoomWidget;
class StyleManager;
class QTimer;
class QWidget;

class Gui : public QObject
{
    Q_OBJECT
public:
    // The chain's steps, for the order of the start: the start file is opened
    // by the second.
    enum ChainStep
    {
        CHAIN_NOT_STARTED = 0,
        CHAIN_REMOTE = 1,
        CHAIN_FILE = 2,
        CHAIN_WELCOME = 3,
    };
    static constexpr int AFTER_INIT1_MS = 500;
    static constexpr int AFTER_INIT2_MS = 200;
    static constexpr int AFTER_INIT3_MS = 2000;
    static constexpr int TIMER_MS = 50;

    Gui();
    ~Gui() override;
    Gui(const Gui &) = delete;
    Gui &operator=(const Gui &) = delete;

    IconManager *iconManager() const;
    StyleManager *styleManager() const;
    GuiDocManager *guiDocManager() const;
    DisplayManager *displayManager() const;
    ConfigManager *configManager() const;
    PrgManager *prgManager() const;
    HelpManager *helpManager() const;
    // Not joined yet: null.
    EditManager *editManager() const { return nullptr; }
    // Created by the first step of the start-up chain.
    RemoteManager *remoteManager() const;
    MainWindow *mainWindow() const;

    // The last step of the start-up chain that ran.
    int chainStep() const { return m_chainStep; }

    bool isStartScreenVisible() const { return m_startScreenVisible; }
    // Emits only on a change; showing the start screen stops playback.
    void setStartScreenVisible(bool visible);

    // The sound module's icons: ids and the icon manager's names, in the order
    // handed over (ids 6 and 8 are not given).
    static QList<int> soundModuleIconIds();
    static QStringList soundModuleIconNames();
    void setSoundModuleIcons();
    // The welcome offer of the sound-font download.
    static QString soundFontOfferTitle();
    QString soundFontOfferText() const;

    // The tool tip, and the warning colour while the text is not empty.
    static void setWarning(QWidget *widget, const QString &text);
    static void markWarning(QWidget *widget, bool warning);

    // The program's presets of a view's scroll-zoom bar: maximum zoom 9.99
    // (keeping the window's start), wheel scrolling by 5 % of the window per
    // notch, wheel zooming by 1.05 per notch.
    static void configScrZoom(ScrollZoomWidget *bar);

signals:
    void si_startScreenVisibleChanged(bool bVis);
    void si_timer();

public slots:
    void showInfo(QString s);
    void repolishSenderWidget();
    void on_afterInit1();
    void on_afterInit2();
    void on_afterInit3();
    void on_fileOpen(QString sFileName);
    void on_createBackgrWorkProt(QString sText, CBackgrWorkProt *&pWorkProt);
    void on_createBackgrWorkGroup(QString sText, CBackgrWorkGroup *&pWorkGroup);

private:
    QPointer<IconManager> m_iconManager;
    QPointer<StyleManager> m_styleManager;
    QPointer<GuiDocManager> m_guiDocManager;
    QPointer<DisplayManager> m_displayManager;
    QPointer<ConfigManager> m_configManager;
    QPointer<PrgManager> m_prgManager;
    QPointer<HelpManager> m_helpManager;
    QPointer<RemoteManager> m_remoteManager;
    QPointer<MainWindow> m_mainWindow;
    QTimer *m_timer = nullptr;
    bool m_startScreenVisible = true;
    int m_chainStep = CHAIN_NOT_STARTED;
};

// The running GUI, or null.
extern Gui *theGui;
