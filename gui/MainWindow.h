#pragma once
// The program's one top-level window: the menu bar with the managers'
// actions, the playback tool bar at the bottom, a hidden status bar and the
// central widget (banner and guided work area on the left, the start side bar
// on the right). It opens files dropped on it, answers Escape for the whole
// program, keeps its title in line with the current document, handles the
// banner's window buttons, stores its geometry, and on closing stops playback,
// writes all settings and asks to save the documents. GUI thread only.
#include <QAction>
#include <QMainWindow>
#include <QSize>

#include <functional>

class AbstractDoc;
class DocManager;
class GuiDocAccess;
class SoundBar;
class StartSideBar;
class StyleManager;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // A manager's actions by index; empty while the manager does not exist.
    using ActionsByIndex = std::function<QAction *(int index)>;

    // What the window works with. Every part may be absent (null or empty):
    // a menu entry of an absent manager is left out, a menu left empty is
    // hidden, and the calls into an absent part are skipped.
    struct Parts
    {
        DocManager *docManager = nullptr;
        GuiDocAccess *guiDocManager = nullptr;
        // Its editor action (0) works through its shortcut; its editor closes with the window.
        StyleManager *styleManager = nullptr;
        ActionsByIndex editActions;   // 0 undo, 2 redo
        ActionsByIndex configActions; // 0 settings
        ActionsByIndex helpActions;   // 0 contents, 1 keyword search, 2 PDF manual
        ActionsByIndex prgActions;    // 0 about, 1 about Qt, 2 online update
        // The edit manager's: clears the current view's selection.
        std::function<void()> clearSelection;
        // The sound manager's state (0 stopped) and its setter; empty: nothing plays.
        std::function<int()> soundState;
        std::function<void(int)> setSoundState;
        // The GUI object, whose si_startScreenVisibleChanged(bool) the window
        // follows, and its flag; without them the start screen stays shown.
        QObject *gui = nullptr;
        std::function<bool()> isStartScreenVisible;
    };

    explicit MainWindow(const Parts &parts);
    ~MainWindow() override;

    // The main window while one exists (the dialogs' parent), else null.
    static MainWindow *instance();

    QSize sizeHint() const override;

    // The translated menu path of the program's settings, for messages that
    // send the user there.
    QString configMenuPath() const;

    StartSideBar *sideBar = nullptr;
    SoundBar *soundBar = nullptr;
    QAction *quitAction = nullptr;

public slots:
    void on_docCreated(AbstractDoc *pDoc);
    void on_currDocChanged(AbstractDoc *pDoc);
    void on_docNameChanged();
    void on_docModifiedChanged(bool bModified);
    void on_startScreenVisibleChanged(bool bVis);
    void on_windMinimize();
    void on_windMaximize();
    void on_windFullScreen();
    void readSettings();
    void writeSettings();
    void handleEscape();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createMenus();
    void createCentralWidget();
    void updateTitle();
    bool startScreenVisible() const;

    Parts m_parts;
    QSize initSize;
};
