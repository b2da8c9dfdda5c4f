#pragma once
// The modal dialog "Fenster": lists every document window of the GUI
// document manager's area, in the area's order, and lets the user activate
// one, save the projects of several, or close several. Saving and closing go
// through the manager (its save without save-as, its closeView with the save
// prompt) and stop at the first failure or cancel; the titles are read again
// after each step, since saving drops the modified mark and closing
// renumbers the windows of a project. An item whose window has gone in the
// meantime is skipped.
//
// GUI thread only.
#include <QDialog>
#include <QHash>
#include <QPointer>

#include <memory>

class GuiDocManager;
class QListWidgetItem;
class QMdiSubWindow;
struct Ui_WindowDlg;

class WindowDlg : public QDialog
{
    Q_OBJECT
public:
    WindowDlg(GuiDocManager *docManager, QWidget *parent = nullptr);
    ~WindowDlg() override;

    // The item's window; null when it has gone.
    QMdiSubWindow *subWindowOf(QListWidgetItem *item) const;

public slots:
    void on_buAct_clicked();
    void on_buSave_clicked();
    void on_buWndClose_clicked();
    void on_listWnd_itemDoubleClicked(QListWidgetItem *pItem);
    void on_listWnd_itemSelectionChanged();

private:
    void activate(QListWidgetItem *item);
    void refreshTexts();
    void makeCurrViewItemCurrent();

    GuiDocManager *m_docManager;
    std::unique_ptr<Ui_WindowDlg> ui;
    // The windows of the items, guarded: a window may go while a save prompt
    // or a file dialog runs.
    QHash<QListWidgetItem *, QPointer<QMdiSubWindow>> m_windows;
};
