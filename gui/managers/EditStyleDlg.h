#pragma once
// The hidden style-sheet editor: the macro source ("Ungefiltert") and the expanded
// sheet ("Gefiltert", read-only) side by side in tabs; "Anwenden" asks the style
// manager to apply the edited source. GUI thread only.
#include <QDialog>

#include <memory>

class QTextEdit;
struct Ui_EditStyleDlg;

class EditStyleDlg : public QDialog
{
    Q_OBJECT
public:
    explicit EditStyleDlg(QWidget *parent = nullptr);
    ~EditStyleDlg() override;

    // Page 0 is the source, page 1 the expanded sheet; other pages are ignored.
    void setText(int page, const QString &text);
    QString plainText(int page) const;

signals:
    void si_apply();

private:
    QTextEdit *edit(int page) const;

    std::unique_ptr<Ui_EditStyleDlg> ui;
    QTextEdit *m_sourceEdit = nullptr;
    QTextEdit *m_expandedEdit = nullptr;
};
