#pragma once
// The modal dialog of a work group: one progress bar per task, named by the task's
// text, with a percentage or a tick beside it, and one Cancel button for all.
// GUI thread only.
#include <QDialog>
#include <QString>
#include <QVector>

class QLabel;
class QProgressBar;

class BackgrWorkGroupDlg : public QDialog
{
    Q_OBJECT
public:
    BackgrWorkGroupDlg(const QVector<QString> &rowTexts, const QString &text, QWidget *parent);

    // Shows value (0..1) on the row; false once the user has cancelled. All rows
    // share one throttle of 0.05 s, which never holds back 0 and 1.
    bool reportRow(int row, double value);

    bool isCancelled() const { return m_cancelled; }
    QProgressBar *bar(int row) const { return m_bars.value(row); }
    QLabel *percentLabel(int row) const { return m_percentLabels.value(row); }

public slots:
    // Cancel, Escape and the close button only mark the cancel: the dialog stays
    // open until its owner deletes it.
    void reject() override;

private:
    int m_iconSize = 16;
    QVector<QProgressBar *> m_bars;
    QVector<QLabel *> m_percentLabels;
    bool m_cancelled = false;
    double m_lastReportTime = 0.0;
};
