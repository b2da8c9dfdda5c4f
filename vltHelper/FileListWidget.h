#pragma once
// A clickable list of files with the system's file icons (the guided main
// widget's recent projects). Each item shows a display name, has the full path
// as tool tip and as its Qt::UserRole data, and a click reports the path. With
// a hover cursor the list shows it over its items. GUI thread only.
#include <QCursor>
#include <QListWidget>
#include <QStringList>

namespace VltHelper {

class FileListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListWidget(QWidget *parent = nullptr);

    // Lists the files under the names (one per file; empty: each file's name
    // part). The same lists as now leave the items alone. Names of another
    // length than the files are not used: the file names are shown then.
    void setFiles(const QStringList &files, const QStringList &names, bool bScrollToTop);
    QStringList fileList() const { return files; }
    QStringList nameList() const { return names; }

    void setHoverCursor(const QCursor &cursor);

signals:
    void si_fileClicked(QString sFile);

public slots:
    void on_itemClicked(QListWidgetItem *pItem);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void rebuildItems();

    QStringList files;
    QStringList names;
    bool hoverCursorSet = false;
    QCursor hoverCursor;
};

} // namespace VltHelper
