#pragma once
// The dialog "Projekt laden": a project's recording is missing or differs, and
// the user chooses another file, uses the differing one anyway (when that is
// offered) or cancels. The answer goes into the query record: "SELECT",
// "FORCE" or "CANCEL". GUI thread only.
#include <QDialog>

#include <memory>

struct RecogDocComQueryAudioFile;
struct Ui_QueryAudioFileDlg;

class QueryAudioFileDlg : public QDialog
{
    Q_OBJECT
public:
    // The record must outlive the dialog.
    QueryAudioFileDlg(RecogDocComQueryAudioFile *info, QWidget *parent = nullptr);
    ~QueryAudioFileDlg() override;

public slots:
    void on_buSelect();
    void on_buForce();
    // Cancel, Escape and closing the window.
    void reject() override;

private:
    std::unique_ptr<Ui_QueryAudioFileDlg> ui;
    RecogDocComQueryAudioFile *m_info;
};
