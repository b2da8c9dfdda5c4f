/*
 * Forwards a report to its dialog row; without a dialog, work continues.
 */
#include "CBackgrWorkGroupDlgProt.h"

#include "BackgrWorkGroupDlg.h"

bool CBackgrWorkGroupDlgProt::report(double value)
{
    return m_dialog ? m_dialog->reportRow(m_row, value) : true;
}
