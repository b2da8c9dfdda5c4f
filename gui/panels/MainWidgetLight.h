#pragma once
// The guided work area below the banner. For now its start page only: buttons
// for opening, saving, saving under a new name and exporting the score, and
// the recent files, of which an activated one is opened. GUI thread only.
#include <QWidget>

class GuiDocAccess;
class QListWidget;

class MainWidgetLight : public QWidget
{
    Q_OBJECT
public:
    // docs may be null: no buttons and an empty list then.
    explicit MainWidgetLight(GuiDocAccess *docs, QWidget *parent = nullptr);

    // Room for the guided pages that will fill it: the window opens at a
    // size a user can work in.
    QSize sizeHint() const override { return QSize(720, 480); }

public slots:
    void on_recentFilesChanged(const QStringList &files);

private:
    GuiDocAccess *m_docs;
    QListWidget *m_recentList;
};
