#pragma once
// A plain main window that carries the program until the real one joins: the
// file menu with the document manager's file actions, the recent files and
// "Beenden", a status bar for the GUI's messages, and a title naming the
// current project. Closing it asks to save every modified project first.
//
// GUI thread only.
#include <QMainWindow>
#include <QMetaObject>

class AbstractView;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // The translated menu path of the program's settings.
    QString configMenuPath() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void on_currViewChanged(AbstractView *view);
    void updateTitle();

    QMetaObject::Connection m_docNameConn;
    QMetaObject::Connection m_docModifiedConn;
};
