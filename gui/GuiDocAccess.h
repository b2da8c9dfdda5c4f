#pragma once
// What the main window and its work area use of the GUI document manager: its
// file actions, the recent files, opening a file, the save prompt for all
// documents and the current view. The manager implements it; the window takes
// it as a pointer that may be null (no file entries then). The implementing
// object is a QObject that emits si_recentFilesChanged(QStringList) whenever
// its list changes. GUI thread only.
#include <QList>
#include <QString>
#include <QStringList>

class AbstractDoc;
class QAction;
class QWidget;

class GuiDocAccess
{
public:
    virtual ~GuiDocAccess() = default;

    // 0 open, 1 close, 2 save, 3 save as, 5 score export, ...; null for an
    // index without action.
    virtual QAction *action(int index) const = 0;
    // One action per recent-file slot, in menu order.
    virtual QList<QAction *> recentFileActions() const = 0;
    // Newest first.
    virtual QStringList recentFiles() const = 0;
    // The document now showing the file, or null when nothing was opened
    // (the manager has told the user why).
    virtual AbstractDoc *openFile(const QString &fileName) = 0;
    // The save prompt for every open document; false at the first cancel.
    virtual bool askSaveAllDocs() = 0;
    // The current document view, or null.
    virtual QWidget *currViewWidget() const = 0;
};
