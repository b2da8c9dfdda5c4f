#pragma once
// Owns a parentless widget on behalf of an object that is not a widget (a
// manager), so that its menus, tool bars and stacked widgets have a parent that
// dies with the manager. GUI thread only.
#include <QObject>

class QWidget;

class WidgetHost : public QObject
{
public:
    // A new parentless widget, deleted together with parent.
    static QWidget *create(QObject *parent);
    ~WidgetHost() override;

private:
    explicit WidgetHost(QObject *parent) : QObject(parent) {}
    QWidget *m_widget = nullptr;
};
