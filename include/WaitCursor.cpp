/*
 * Pushes Qt's override cursor on construction and pops it exactly once, in restore() or the
 * destructor, whichever comes first.
 */
#include "WaitCursor.h"

#include <QApplication>
#include <QCursor>

WaitCursor::WaitCursor(bool processEvents)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_active = true;
    if (processEvents)
        QCoreApplication::processEvents();
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    if (!m_active)
        return;
    QApplication::restoreOverrideCursor();
    m_active = false;
}
