#pragma once
// The GUI side of the open documents: the document area in which every view of
// a document lives in a sub-window, the current view and each document's
// remembered view, the file and window actions, the recent files, the save
// prompt and the messages of opening and saving. The kernel's DocManager owns
// the documents; this manager follows it and owns only their views.
//
// The area and its views stay in a hidden holder widget: the main window shows
// the current view's content through the analysis views and panels, which
// reach the views through currView, si_viewCreated and si_currViewChanged.
//
// openFile is the only place where a file chosen by the user becomes a
// document; one project is open at a time.
//
// GUI thread only.
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include "gui/GuiDocAccess.h"
// Complete here: the window dialog and other users call the area like a QMdiArea.
#include "vltHelper/SplitMdiArea.h"

class AbstractDoc;
class AbstractView;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

class GuiDocManager : public QObject, public GuiDocAccess
{
    Q_OBJECT
public:
    enum
    {
        NUM_ACTIONS = 11,
        NUM_RECENT_FILES = 20,
        NUM_WINDOW_ACTIONS = 9,
        // Recent-file slots numbered "&1 " to "&9 ".
        NUM_NUMBERED_RECENT = 9,
        RECENT_ELIDE = 60,
        TITLE_ELIDE = 40,
    };
    enum ActionIndex
    {
        ACT_FILE_OPEN = 0,
        ACT_FILE_CLOSE = 1,
        ACT_FILE_SAVE = 2,
        ACT_FILE_SAVE_AS = 3,
        ACT_FILE_OPEN_FORSCHUNG = 4,
        ACT_EXPORT_SCORE = 5,
        ACT_WINDOW_NEW = 6,
        ACT_WINDOW_SPLIT_H = 7,
        ACT_WINDOW_SPLIT_V = 8,
        ACT_WINDOW_UNSPLIT = 9,
        ACT_WINDOW_DLG = 10,
    };

    // Enters itself into the guarded pointer first, so that code run during
    // construction reaches it through the Gui.
    explicit GuiDocManager(QPointer<GuiDocManager> *guardedPtr);
    ~GuiDocManager() override;

    QAction *action(int index) const override;
    QList<QAction *> recentFileActions() const override { return m_recentFileActions; }
    QList<QAction *> windowActions() const { return m_windowActions; }
    QStringList recentFiles() const override { return m_recentFiles; }

    AbstractView *currView() const;
    QWidget *currViewWidget() const override;
    AbstractView *currViewOfDoc(AbstractDoc *doc) const;
    QVector<AbstractView *> viewsOfDoc(AbstractDoc *doc) const;
    void setCurrView(AbstractView *view);
    // The sub-window that shows the view, or null.
    static QMdiSubWindow *subWindowOf(AbstractView *view);
    // False when the user cancelled the save prompt of the document's last view.
    bool closeView(AbstractView *view);

    // The document area (nesting depth 5) and its number of panes.
    int numSplitAreas() const;
    VltHelper::SplitMdiArea *splitArea() const { return m_splitArea; }

    // Opens a file in the GUI: null when nothing was opened (the user cancelled,
    // or the failure was shown).
    AbstractDoc *openFile(const QString &fileName) override;
    // True while openFile runs (creating a project runs an event loop).
    bool isOpening() const { return m_opening > 0; }
    bool saveDoc(AbstractDoc *doc, bool saveAs);
    // The save prompt: false means the user cancelled.
    bool askSaveDoc(AbstractDoc *doc);
    bool askSaveAllDocs() override;
    bool closeDocAsked(AbstractDoc *doc);

    // The open dialog's filter: every open suffix of the two kinds first, then
    // the kinds' own filters, joined with ";;".
    static QString openFilter();

signals:
    void si_viewCreated(AbstractView *pView);
    void si_currViewChanged(AbstractView *pView);
    void si_numSplitAreasChanged(int nNum);
    void si_recentFilesChanged(QStringList files);

public slots:
    void on_fileOpen();
    void on_fileClose();
    void on_fileSave();
    void on_fileSaveAs();
    void on_fileOpenForschung();
    void on_recentFile();
    void on_exportScore();
    void readSettings();
    void writeSettings();

    void on_windowNew();
    void on_windowSplitH();
    void on_windowSplitV();
    void on_windowUnsplit();
    void on_windowDlg();
    void on_window();
    void on_docCreated(AbstractDoc *pDoc);
    void on_docClosed(AbstractDoc *pDoc);
    void on_currDocChanged(AbstractDoc *pDoc);
    void on_docNameChanged();
    void on_docModifiedChanged(bool bModified);
    void on_docFinishingChanged(bool bFinishing);
    void on_subWindowActivated(QMdiSubWindow *pWnd);
    void on_structureChanged();
    void on_viewClose(AbstractView *pView);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    // Into the pane, or into the active pane when pane is null.
    QMdiSubWindow *createView(AbstractDoc *doc, QMdiArea *pane = nullptr);
    void splitWithNewView(Qt::Orientation orientation);
    void updateCurrView();
    void updateTitles(AbstractDoc *doc);
    void updateActions();
    void updateRecentFileActions();
    void updateWindowActions();
    bool isFinishing(AbstractDoc *doc) const;
    void addRecentFile(const QString &fileName);
    void removeRecentFile(const QString &fileName);
    void provideExFilesInRecentFiles();
    // Emits si_recentFilesChanged when the list differs from before.
    void recentFilesEdited(const QStringList &before);
    QWidget *dialogParent() const;

    QVector<QAction *> m_actions;
    QList<QAction *> m_recentFileActions;
    QList<QAction *> m_windowActions;
    VltHelper::SplitMdiArea *m_splitArea = nullptr;
    QMap<AbstractDoc *, QVector<AbstractView *>> m_docViews;
    QMap<AbstractDoc *, AbstractView *> m_docCurrViews;
    QPointer<AbstractView> m_currView;
    QString m_lastForschungDocName;
    QStringList m_recentFiles;
    bool m_ignoreActivation = false;
    int m_opening = 0;
};
