/*
 * Connects row protocols to one dialog: start() builds it from the collected texts and hands its
 * pointer to the protocols, finish() takes the pointer back.
 */
#include "CBackgrWorkGroupDlg.h"

#include "BackgrWorkGroupDlg.h"
#include "CBackgrWorkGroupDlgProt.h"

#include <QApplication>

CBackgrWorkGroupDlg::CBackgrWorkGroupDlg(QWidget *parent, const QString &text) : m_parent(parent), m_text(text) {}

CBackgrWorkGroupDlg::~CBackgrWorkGroupDlg()
{
    // Has to run here, while the protocols still exist; the base destructor deletes them
    // afterwards.
    finish();
}

CBackgrWorkProt *CBackgrWorkGroupDlg::addProt(const QString &name, const QString &text)
{
    // The size before appending is the new task's index, and so its row.
    auto *prot = new CBackgrWorkGroupDlgProt(protocols().size());
    appendTask(name, text, prot);
    return prot;
}

void CBackgrWorkGroupDlg::start()
{
    // The rows are fixed at this point; a task added later gets none.
    if (protocols().isEmpty() || m_dialog)
        return;
    m_dialog = new BackgrWorkGroupDlg(texts(), m_text, m_parent);
    m_dialog->setModal(true);
    for (CBackgrWorkProt *p : protocols())
        static_cast<CBackgrWorkGroupDlgProt *>(p)->setDialog(m_dialog);
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    m_dialog->show();
    QCoreApplication::processEvents();
}

void CBackgrWorkGroupDlg::finish()
{
    if (!m_dialog)
        return;
    m_dialog->hide();
    delete m_dialog;
    m_dialog = nullptr;
    for (CBackgrWorkProt *p : protocols())
        static_cast<CBackgrWorkGroupDlgProt *>(p)->setDialog(nullptr);
    // Balances the override in start(); the early return above keeps the pair matched.
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}
