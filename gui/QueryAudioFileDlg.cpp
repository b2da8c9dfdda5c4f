/*
 * Asks what to do about a project's recording and hands the choice back as a text in the caller's
 * record. The constructor fills the form from that record, with its information, details, button
 * text and whether forcing is offered. Each way out writes the answer before it ends the dialog,
 * so the record is complete when exec() returns; the caller reads the record and not the dialog's
 * result code.
 */
#include "gui/QueryAudioFileDlg.h"

#include "kernel/recogDoc/RecogDocCom.h"
#include "vltHelper/TipHelpField.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

// The dialog's form, with the object names and texts of its designer form.
struct Ui_QueryAudioFileDlg
{
    QVBoxLayout *verticalLayout_2;
    QHBoxLayout *horizontalLayout;
    QLabel *lbInfo;
    QVBoxLayout *verticalLayout;
    VltHelper::TipHelpField *hfDetails;
    QPushButton *buSelect;
    QPushButton *buForce;
    QDialogButtonBox *buttonBox;

    void setupUi(QDialog *dialog)
    {
        dialog->setObjectName(QStringLiteral("QueryAudioFileDlg"));
        dialog->resize(181, 144);
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        lbInfo = new QLabel(dialog);
        lbInfo->setObjectName(QStringLiteral("lbInfo"));
        lbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lbInfo->setWordWrap(true);
        horizontalLayout->addWidget(lbInfo);
        verticalLayout = new QVBoxLayout;
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        hfDetails = new VltHelper::TipHelpField(dialog);
        hfDetails->setObjectName(QStringLiteral("hfDetails"));
        hfDetails->setMinimumSize(16, 16);
        verticalLayout->addWidget(hfDetails);
        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        horizontalLayout->addLayout(verticalLayout);
        verticalLayout_2->addLayout(horizontalLayout);
        buSelect = new QPushButton(dialog);
        buSelect->setObjectName(QStringLiteral("buSelect"));
        verticalLayout_2->addWidget(buSelect);
        buForce = new QPushButton(dialog);
        buForce->setObjectName(QStringLiteral("buForce"));
        verticalLayout_2->addWidget(buForce);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
        verticalLayout_2->addWidget(buttonBox);

        dialog->setWindowTitle(QCoreApplication::translate("QueryAudioFileDlg", "Projekt laden"));
        // This text and the one of buSelect are placeholders that the dialog's constructor
        // replaces from the record.
        lbInfo->setText(QStringLiteral("INFO"));
        buSelect->setText(QStringLiteral("SELECT"));
        buForce->setText(
            QCoreApplication::translate("QueryAudioFileDlg", "Datei trotzdem verwenden\n(Abweichungen in Kauf nehmen)"));
        // reject is virtual, so the Cancel button reaches QueryAudioFileDlg::reject and its answer
        // is recorded, although the base class's method is named here.
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }
};

QueryAudioFileDlg::QueryAudioFileDlg(RecogDocComQueryAudioFile *info, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui_QueryAudioFileDlg>()), m_info(info)
{
    ui->setupUi(this);
    ui->lbInfo->setText(info->info);
    ui->hfDetails->setHelpText(info->details);
    ui->buSelect->setText(info->selectText);
    ui->buForce->setVisible(info->allowForce);

    // Both choices as one column of equal, wide buttons.
    QSize size = ui->buSelect->sizeHint();
    // A hidden force button must not influence the size. When it is shown, its two-line text
    // usually decides the height of both buttons.
    if (info->allowForce)
        size = size.expandedTo(ui->buForce->sizeHint());
    // The width is at least 300 and the height gets 5 extra pixels: a hint of 220 x 40 becomes 300
    // x 45, one of 340 x 40 becomes 340 x 45.
    size.setWidth(std::max(size.width(), 300));
    size.rheight() += 5;
    ui->buSelect->setFixedSize(size);
    ui->buForce->setFixedSize(size);
    // The wrapped information needs the height of its lines at the buttons' width.
    adjustSize();

    connect(ui->buSelect, &QPushButton::clicked, this, &QueryAudioFileDlg::on_buSelect);
    connect(ui->buForce, &QPushButton::clicked, this, &QueryAudioFileDlg::on_buForce);
}

QueryAudioFileDlg::~QueryAudioFileDlg() = default;

void QueryAudioFileDlg::on_buSelect()
{
    // These answer texts are fixed codes for the caller, not display texts, and must not be
    // translated.
    m_info->answer = QStringLiteral("SELECT");
    accept();
}

void QueryAudioFileDlg::on_buForce()
{
    m_info->answer = QStringLiteral("FORCE");
    accept();
}

void QueryAudioFileDlg::reject()
{
    // Written before the base call, which closes the dialog and lets exec() return.
    m_info->answer = QStringLiteral("CANCEL");
    QDialog::reject();
}
