/*
 * Drives a QProgressDialog from report() and asks it for the cancel state; the cursor override
 * lasts as long as the object.
 */
#include "CBackgrWorkProtDlg.h"

#include "Areas.h"

#include <QApplication>
#include <QProgressDialog>

CBackgrWorkProtDlg::CBackgrWorkProtDlg(QWidget *parent, const QString &text)
{
    m_dialog = new QProgressDialog(parent, Qt::WindowFlags());
    m_dialog->setModal(true);
    m_dialog->setWindowTitle(tr("Bitte warten"));
    m_dialog->setLabelText(text.isEmpty() ? tr("In Arbeit...") : text);
    m_dialog->setWindowFlags(m_dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_dialog->setRange(minimum, maximum);
    // Qt would otherwise wait before showing the dialog.
    m_dialog->setMinimumDuration(0);
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

CBackgrWorkProtDlg::~CBackgrWorkProtDlg()
{
    delete m_dialog;
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

bool CBackgrWorkProtDlg::report(double value)
{
    // 0.5 becomes step 5000. A modal dialog handles events inside setValue, so a click counts in
    // the next line.
    m_dialog->setValue(getAreaInd(minimum, maximum, value));
    return !m_dialog->wasCanceled();
}
