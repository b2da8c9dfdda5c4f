/*
 * Shows a style sheet on two pages, the editable source and a read-only grey text beside it. The
 * dialog neither filters nor applies anything itself: the button only emits si_apply, and the
 * owner moves the texts in and out through setText and plainText. Both address a page by number, 0
 * for the source and 1 for the filtered text, and go through edit() to find its widget.
 */
#include "EditStyleDlg.h"

#include "ToolsGui.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

// The dialog's form, with the object names and texts of its designer form.
struct Ui_EditStyleDlg
{
    QVBoxLayout *verticalLayout;
    QLabel *label;
    QTabWidget *tabStyle;
    QWidget *tab;
    QWidget *tab_2;
    QHBoxLayout *horizontalLayout;
    QPushButton *buApply;

    void setupUi(QDialog *dialog)
    {
        dialog->setObjectName(QStringLiteral("EditStyleDlg"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        verticalLayout->addWidget(label);
        tabStyle = new QTabWidget(dialog);
        tabStyle->setObjectName(QStringLiteral("tabStyle"));
        // Created without a parent, because addTab hands the page to the tab widget.
        tab = new QWidget;
        tab->setObjectName(QStringLiteral("tab"));
        tabStyle->addTab(tab, QString());
        tab_2 = new QWidget;
        tab_2->setObjectName(QStringLiteral("tab_2"));
        tabStyle->addTab(tab_2, QString());
        verticalLayout->addWidget(tabStyle);
        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // The expanding spacer takes up the free width and so pushes the button to the right edge.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        buApply = new QPushButton(dialog);
        buApply->setObjectName(QStringLiteral("buApply"));
        horizontalLayout->addWidget(buApply);
        verticalLayout->addLayout(horizontalLayout);
        // Comes last, because it writes into widgets that must all exist by then.
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog *dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("EditStyleDlg", "StyleSheet bearbeiten"));
        label->setText(QCoreApplication::translate("EditStyleDlg", "StyleSheet:"));
        // Tabs are found through their page widgets, so this has to run before the constructor
        // deletes tab and tab_2.
        tabStyle->setTabText(tabStyle->indexOf(tab), QCoreApplication::translate("EditStyleDlg", "Tab 1"));
        tabStyle->setTabText(tabStyle->indexOf(tab_2), QCoreApplication::translate("EditStyleDlg", "Tab 2"));
        buApply->setText(QCoreApplication::translate("EditStyleDlg", "&Anwenden"));
    }
};

EditStyleDlg::EditStyleDlg(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui_EditStyleDlg>())
{
    ui->setupUi(this);
    updateContextHelpButton(this);
    // The designer's placeholder pages go; the two edits take their place.
    while (ui->tabStyle->count() > 0) {
        // removeTab only takes the page out and does not delete it. The pointer is fetched first,
        // since index 0 names the next page afterwards; the loop runs twice for the form's two
        // pages.
        QWidget *page = ui->tabStyle->widget(0);
        ui->tabStyle->removeTab(0);
        delete page;
    }
    m_sourceEdit = new QTextEdit;
    m_expandedEdit = new QTextEdit;
    // The order of adding fixes the tab numbers and has to agree with edit(): 0 is the source, 1
    // the filtered text.
    ui->tabStyle->addTab(m_sourceEdit, QCoreApplication::translate("EditStyleDlg", "Ungefiltert"));
    ui->tabStyle->addTab(m_expandedEdit, QCoreApplication::translate("EditStyleDlg", "Gefiltert"));
    for (QTextEdit *edit : {m_sourceEdit, m_expandedEdit}) {
        edit->setStyleSheet(QStringLiteral("font-family: 'Courier New'; font-size: 10pt"));
        // Formatted text pasted from elsewhere comes in as plain text.
        edit->setAcceptRichText(false);
    }
    // Read-only stops the user's typing, not setText. The colour set next applies to text inserted
    // later, as the page is still empty.
    m_expandedEdit->setReadOnly(true);
    m_expandedEdit->setTextColor(QColor(128, 128, 128));
    connect(ui->buApply, &QPushButton::clicked, this, &EditStyleDlg::si_apply);
    resize(800, 600);
}

// Defined here, where Ui_EditStyleDlg is complete, because the unique_ptr needs the full type to
// delete the form.
EditStyleDlg::~EditStyleDlg() = default;

// Any number but 0 and 1 gives null; setText then does nothing and plainText returns an empty
// string.
QTextEdit *EditStyleDlg::edit(int page) const
{
    if (page == 0)
        return m_sourceEdit;
    if (page == 1)
        return m_expandedEdit;
    return nullptr;
}

void EditStyleDlg::setText(int page, const QString &text)
{
    if (QTextEdit *e = edit(page)) {
        if (e == m_expandedEdit) {
            // The grey must survive replacing the text.
            e->clear();
            // Has to stand between the two calls: clear() can reset the current character format,
            // and insertPlainText writes in the format it finds.
            e->setTextColor(QColor(128, 128, 128));
            e->insertPlainText(text);
        } else {
            e->setPlainText(text);
        }
    }
}

QString EditStyleDlg::plainText(int page) const
{
    const QTextEdit *e = edit(page);
    return e ? e->toPlainText() : QString();
}
