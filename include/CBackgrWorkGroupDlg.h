#pragma once
// The work group that the GUI hands out: all tasks in one modal dialog, one
// progress row each. GUI thread only.
#include "CBackgrWorkGroup.h"

#include <QString>

class BackgrWorkGroupDlg;
class QWidget;

class CBackgrWorkGroupDlg : public CBackgrWorkGroup
{
    Q_OBJECT
public:
    CBackgrWorkGroupDlg(QWidget *parent, const QString &text);
    // Finishes; the base deletes the row protocols.
    ~CBackgrWorkGroupDlg() override;

    CBackgrWorkProt *addProt(const QString &name, const QString &text) override;
    // Shows the dialog (once, and only when there is a task) with the arrow cursor.
    void start() override;
    // Closes the dialog; the rows report to nothing from then on.
    void finish() override;

    BackgrWorkGroupDlg *dialog() const { return m_dialog; }

private:
    QWidget *m_parent;
    QString m_text;
    BackgrWorkGroupDlg *m_dialog = nullptr;
};
