/*
 * Shows a list of files and reports the path of a clicked one. setFiles keeps both lists and lets
 * rebuildItems make the items anew, each with its path as user data, so a click doesn't depend on
 * the text shown.
 */
#include "FileListWidget.h"

#include <QDebug>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>

namespace VltHelper {

FileListWidget::FileListWidget(QWidget *parent) : QListWidget(parent)
{
    // Without tracking, move events come only while a button is held, and the hover cursor would
    // not follow the mouse.
    setMouseTracking(true);
    connect(this, &QListWidget::itemClicked, this, &FileListWidget::on_itemClicked);
}

void FileListWidget::setFiles(const QStringList &newFiles, const QStringList &newNames, bool bScrollToTop)
{
    // Equal lists also skip the scroll to the top, whatever bScrollToTop says.
    if (newFiles == files && newNames == names)
        return;
    files = newFiles;
    names = newNames;
    rebuildItems();
    if (bScrollToTop)
        scrollToTop();
}

void FileListWidget::rebuildItems()
{
    clear();
    const bool useNames = !names.isEmpty() && names.size() == files.size();
    if (!names.isEmpty() && !useNames)
        qDebug() << "file list:" << names.size() << "names for" << files.size() << "files: file names shown";
    QFileIconProvider icons;
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = files.at(i);
        const QFileInfo info(path);
        auto *item = new QListWidgetItem(useNames ? names.at(i) : info.fileName());
        item->setToolTip(path);
        item->setIcon(icons.icon(info));
        item->setData(Qt::UserRole, path);
        addItem(item);
    }
}

void FileListWidget::setHoverCursor(const QCursor &cursor)
{
    hoverCursor = cursor;
    hoverCursorSet = true;
}

void FileListWidget::on_itemClicked(QListWidgetItem *pItem)
{
    if (pItem)
        emit si_fileClicked(pItem->data(Qt::UserRole).toString());
}

void FileListWidget::mouseMoveEvent(QMouseEvent *event)
{
    QListWidget::mouseMoveEvent(event);
    if (!hoverCursorSet)
        return;
    if (itemAt(event->pos())) {
        setCursor(hoverCursor);
        // Scroll bars are child widgets and would inherit the list's cursor, so they get the arrow
        // explicitly.
        horizontalScrollBar()->setCursor(Qt::ArrowCursor);
        verticalScrollBar()->setCursor(Qt::ArrowCursor);
    } else {
        unsetCursor();
        horizontalScrollBar()->unsetCursor();
        verticalScrollBar()->unsetCursor();
    }
}

} // namespace VltHelper
