#pragma once
// The protocol of one row of a work group's dialog. Before the group starts (and
// after it finishes) it shows nothing and never cancels. GUI thread only.
#include "CBackgrWorkProt.h"

class BackgrWorkGroupDlg;

class CBackgrWorkGroupDlgProt : public CBackgrWorkProt
{
    Q_OBJECT
public:
    explicit CBackgrWorkGroupDlgProt(int row) : m_row(row) {}

    int row() const { return m_row; }
    // The dialog to report to (not owned), or null.
    void setDialog(BackgrWorkGroupDlg *dialog) { m_dialog = dialog; }

    bool report(double value) override;

private:
    int m_row;
    BackgrWorkGroupDlg *m_dialog = nullptr;
};
