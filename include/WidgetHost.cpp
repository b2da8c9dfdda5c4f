/*
 * A child QObject of parent deletes the widget in its destructor.
 */
#include "WidgetHost.h"

#include <QWidget>

QWidget *WidgetHost::create(QObject *parent)
{
    auto *host = new WidgetHost(parent);
    host->m_widget = new QWidget();
    return host->m_widget;
}

WidgetHost::~WidgetHost()
{
    delete m_widget;
}
