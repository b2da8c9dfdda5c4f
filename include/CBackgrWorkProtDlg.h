#pragma once
// The progress protocol as a modal progress dialog with a Cancel button, for a
// computation that runs on the GUI thread (and polls its worker threads from there).
// GUI thread only.
#include "CBackgrWorkProt.h"

class QProgressDialog;
class QWidget;

class CBackgrWorkProtDlg : public CBackgrWorkProt
{
    Q_OBJECT
public:
    // An empty text shows "In Arbeit...". Sets the arrow cursor until destruction.
    CBackgrWorkProtDlg(QWidget *parent, const QString &text);
    ~CBackgrWorkProtDlg() override;

    // Shows value in 10000 steps (processing pending events, which keeps the window
    // alive); false once Cancel was pressed.
    bool report(double value) override;

    QProgressDialog *dialog() const { return m_dialog; }

private:
    static constexpr int minimum = 0;
    static constexpr int maximum = 10000;
    QProgressDialog *m_dialog = nullptr;
};
