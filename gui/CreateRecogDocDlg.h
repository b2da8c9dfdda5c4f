#pragma once
// The dialog "Neues Projekt aus Audio-Datei": the part of the recording to
// recognise (all of it, or a section typed as times) and whether it holds
// singing and how to treat it. It writes the content information record
// while the user edits, so the record always holds the choice on screen; a
// cancel clears the record's accepted flag. GUI thread only.
#include <QDialog>

#include <memory>

struct RecogContentInfo;
struct Ui_CreateRecogDocDlg;

class CreateRecogDocDlg : public QDialog
{
    Q_OBJECT
public:
    // The record must outlive the dialog; it arrives accepted, with the
    // recording's channels, length and rate.
    CreateRecogDocDlg(RecogContentInfo *info, QWidget *parent = nullptr);
    ~CreateRecogDocDlg() override;

public slots:
    void updateInfo();
    void reject() override;
    void on_help();

private:
    std::unique_ptr<Ui_CreateRecogDocDlg> ui;
    RecogContentInfo *m_info;
};
