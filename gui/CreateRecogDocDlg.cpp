/*
 * Asks for the time range of a recording and whether it contains singing, and writes the answers
 * straight into the caller's RecogContentInfo. The constructor fills the controls from that
 * record, calls updateInfo once and then connects it to the radio buttons, the check box and the
 * time fields. updateInfo turns the state of the controls into the record's values, marks wrong
 * times and decides whether OK can be pressed. Since the record changes with the edits, cancelling
 * does not restore it; reject clears its accepted flag instead.
 */
#include "gui/CreateRecogDocDlg.h"

#include "gui/HelpRequests.h"
#include "gui/InputWarning.h"
#include "kernel/DocManager.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogContentInfo.h"
#include "vltHelper/TipHelpField.h"

#include "Rounding.h"
#include "ToolsGui.h"
#include "ToolsText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

// The dialog's form, with the object names and texts of its designer form.
struct Ui_CreateRecogDocDlg
{
    QVBoxLayout *verticalLayout_4;
    QGroupBox *groupBox;
    QVBoxLayout *verticalLayout;
    QHBoxLayout *horizontalLayout_3;
    QRadioButton *rbAreaComplete;
    QHBoxLayout *horizontalLayout;
    QRadioButton *rbAreaSection;
    QLineEdit *edAreaTime0;
    QLabel *label;
    QLineEdit *edAreaTime1;
    QGroupBox *groupBox_2;
    QVBoxLayout *verticalLayout_3;
    QHBoxLayout *horizontalLayout_2;
    QLabel *lbExampleHintSinging;
    QHBoxLayout *horizontalLayout_4;
    QCheckBox *chkSinging;
    QWidget *wiSinging;
    QVBoxLayout *verticalLayout_2;
    QGridLayout *gridLayout;
    QRadioButton *rbModeKaraoke;
    VltHelper::TipHelpField *hfModeKaraoke;
    QRadioButton *rbModeNormal;
    VltHelper::TipHelpField *hfModeNormal;
    QLabel *lbMode;
    QDialogButtonBox *buBox;

    template <typename T>
    static T *named(T *object, const char *name)
    {
        object->setObjectName(QLatin1String(name));
        return object;
    }
    static QSpacerItem *hSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

    void setupUi(QDialog *dialog)
    {
        dialog->setObjectName(QStringLiteral("CreateRecogDocDlg"));
        dialog->resize(413, 304);
        verticalLayout_4 = named(new QVBoxLayout(dialog), "verticalLayout_4");

        groupBox = named(new QGroupBox(dialog), "groupBox");
        verticalLayout = named(new QVBoxLayout(groupBox), "verticalLayout");
        horizontalLayout_3 = named(new QHBoxLayout, "horizontalLayout_3");
        // Radio buttons with the same parent exclude each other: these two through groupBox, the
        // mode pair through wiSinging. Giving one of them another parent would let both of a pair
        // be checked.
        rbAreaComplete = named(new QRadioButton(groupBox), "rbAreaComplete");
        horizontalLayout_3->addWidget(rbAreaComplete);
        horizontalLayout_3->addItem(hSpacer());
        verticalLayout->addLayout(horizontalLayout_3);
        horizontalLayout = named(new QHBoxLayout, "horizontalLayout");
        rbAreaSection = named(new QRadioButton(groupBox), "rbAreaSection");
        edAreaTime0 = named(new QLineEdit(groupBox), "edAreaTime0");
        label = named(new QLabel(groupBox), "label");
        edAreaTime1 = named(new QLineEdit(groupBox), "edAreaTime1");
        horizontalLayout->addWidget(rbAreaSection);
        horizontalLayout->addWidget(edAreaTime0);
        horizontalLayout->addWidget(label);
        horizontalLayout->addWidget(edAreaTime1);
        horizontalLayout->addItem(hSpacer());
        verticalLayout->addLayout(horizontalLayout);
        verticalLayout_4->addWidget(groupBox);

        groupBox_2 = named(new QGroupBox(dialog), "groupBox_2");
        verticalLayout_3 = named(new QVBoxLayout(groupBox_2), "verticalLayout_3");
        horizontalLayout_2 = named(new QHBoxLayout, "horizontalLayout_2");
        lbExampleHintSinging = named(new QLabel(groupBox_2), "lbExampleHintSinging");
        horizontalLayout_2->addWidget(lbExampleHintSinging);
        horizontalLayout_2->addItem(hSpacer());
        verticalLayout_3->addLayout(horizontalLayout_2);
        horizontalLayout_4 = named(new QHBoxLayout, "horizontalLayout_4");
        chkSinging = named(new QCheckBox(groupBox_2), "chkSinging");
        horizontalLayout_4->addWidget(chkSinging);
        horizontalLayout_4->addItem(hSpacer());
        verticalLayout_3->addLayout(horizontalLayout_4);
        // Holds the mode choice in one widget, so that updateInfo can show or hide it as a whole.
        wiSinging = named(new QWidget(groupBox_2), "wiSinging");
        verticalLayout_2 = named(new QVBoxLayout(wiSinging), "verticalLayout_2");
        // Indented under the check box that shows it.
        verticalLayout_2->setContentsMargins(20, 0, 0, 0);
        gridLayout = named(new QGridLayout, "gridLayout");
        rbModeKaraoke = named(new QRadioButton(wiSinging), "rbModeKaraoke");
        hfModeKaraoke = named(new VltHelper::TipHelpField(wiSinging), "hfModeKaraoke");
        rbModeNormal = named(new QRadioButton(wiSinging), "rbModeNormal");
        hfModeNormal = named(new VltHelper::TipHelpField(wiSinging), "hfModeNormal");
        for (QWidget *field : {static_cast<QWidget *>(hfModeKaraoke), static_cast<QWidget *>(hfModeNormal)})
            field->setMinimumSize(16, 16);
        gridLayout->addWidget(rbModeKaraoke, 0, 0);
        gridLayout->addWidget(hfModeKaraoke, 0, 1);
        gridLayout->addWidget(rbModeNormal, 1, 0);
        gridLayout->addWidget(hfModeNormal, 1, 1);
        // The third column takes the spare width, which keeps the help fields next to their
        // buttons.
        gridLayout->addItem(hSpacer(), 0, 2);
        verticalLayout_2->addLayout(gridLayout);
        lbMode = named(new QLabel(wiSinging), "lbMode");
        verticalLayout_2->addWidget(lbMode);
        verticalLayout_3->addWidget(wiSinging);
        verticalLayout_4->addWidget(groupBox_2);

        buBox = named(new QDialogButtonBox(dialog), "buBox");
        buBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
        verticalLayout_4->addWidget(buBox);

        retranslateUi(dialog);
        QObject::connect(buBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        // reject is virtual, so Cancel reaches CreateRecogDocDlg::reject and clears the accepted
        // flag.
        QObject::connect(buBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // Each call puts its second widget right after its first, so the calls form a chain and
        // have to stay in this order.
        QWidget::setTabOrder(rbAreaComplete, rbAreaSection);
        QWidget::setTabOrder(rbAreaSection, edAreaTime0);
        QWidget::setTabOrder(edAreaTime0, edAreaTime1);
        QWidget::setTabOrder(edAreaTime1, chkSinging);
        QWidget::setTabOrder(chkSinging, rbModeKaraoke);
        QWidget::setTabOrder(rbModeKaraoke, rbModeNormal);
    }

    void retranslateUi(QDialog *dialog)
    {
        const auto tr = [](const char *text) { return QCoreApplication::translate("CreateRecogDocDlg", text); };
        dialog->setWindowTitle(tr("Neues Projekt aus Audio-Datei"));
        groupBox->setTitle(tr("Zeitbereich"));
        rbAreaComplete->setText(tr("&Komplett"));
        rbAreaSection->setText(tr("&Ausschnitt:"));
        label->setText(tr("-"));
        groupBox_2->setTitle(tr("Gesang"));
        lbExampleHintSinging->setText(tr("↓ Tipp: Bei diesem Beispiel ankreuzen!"));
        chkSinging->setText(tr("Die Aufnahme enthält &Gesang"));
        rbModeKaraoke->setText(tr("Nur &Begleitung erkennen (empfohlen)"));
        rbModeNormal->setText(tr("Gesang &und Begleitung erkennen"));
        lbMode->setText(tr("<p>Probieren Sie ggf. aus, welche Methode das bessere Ergebnis liefert.<br>Falls beides "
                           "nicht funktioniert - <a href='help:///useSpleeter'>was kann ich weiter tun?</a></p>"));
    }
};

namespace {

// The recording's sample at a typed time, limited to the recording (0 when it
// has none). In 64 bits: hours of typed time times the rate overflow 32.
qint64 sampleAtSec(qint64 sec, qint64 sampleRate, qint64 lastSample)
{
    // At 44,100 samples per second a recording of 10 s has 440,999 as its last sample: second 3
    // gives 132,300, while second 11 gives 485,100 and is cut to 440,999.
    return std::max<qint64>(0, std::min(lastSample, sec * sampleRate));
}

} // namespace

// Keeps the pointer and writes through it while the dialog is in use, so the record has to outlive
// the dialog.
CreateRecogDocDlg::CreateRecogDocDlg(RecogContentInfo *info, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui_CreateRecogDocDlg>()), m_info(info)
{
    ui->setupUi(this);
    updateContextHelpButton(this);

    const int timeWidth = roundQt(1.5 * QFontMetrics(ui->edAreaTime0->font()).horizontalAdvance("00:00:00"));
    ui->edAreaTime0->setFixedWidth(timeWidth);
    ui->edAreaTime1->setFixedWidth(timeWidth);

    ui->hfModeKaraoke->setHelpText(
        tr("<p>Der Gesang wird mittels üblicher <b>Karaoke-Technik</b> unterdrückt und nur die Begleitung "
           "erkannt.</p><p>Voraussetzung ist, dass es sich um eine <b>Stereo-Aufnahme</b> handelt, bei der sich der "
           "Gesang im Unterschied zur Begleitung in der <b>Stereo-Mitte</b> befindet.</p><p>Das ist in der Regel bei "
           "<b>Pop-Songs</b> der Fall, nicht aber bei klassischen Aufnahmen.</p>"));
    ui->hfModeNormal->setHelpText(
        tr("<p>Gesang und Begleitung werden erkannt, aber dabei erfolgt <b>keine Unterscheidung</b> zwischen "
           "Gesangs- und Begleittönen (also keine Notation in verschiedenen Notenzeilen).</p><p>Gesang (starkes "
           "Vibrato u.ä.) kann zu <b>schlechterem Ergebnis</b> (ungewollte Töne und Rhythmik) führen.</p><p>Eine "
           "verbesserte Gesangserkennung ist für spätere Versionen des Programms geplant.</p>"));

    // Only the example whose answer is "singing" gets the hint.
    bool singingExample = false;
    if (theKernel && theKernel->docManager()) {
        const DocManager *docs = theKernel->docManager();
        const int example = docs->indexOfExample(info->audioFilePath(2, QString()));
        // A negative index means that the recording is none of the examples. The test has to come
        // before at, which needs a valid index.
        singingExample = example >= 0 && docs->exampleFiles().at(example).singing;
    }
    ui->lbExampleHintSinging->setVisible(singingExample);

    ui->rbAreaComplete->setChecked(true);
    ui->edAreaTime0->setText(secToTimeText(0.0, false));
    // A rate of 0 must not reach the division. With 441,000 samples at 44,100 the length is 10.0.
    const double lengthSec =
        info->audio.sampleRate > 0 ? double(info->audio.numSamples) / info->audio.sampleRate : 0.0;
    ui->edAreaTime1->setText(secToTimeText(lengthSec, false));
    // Karaoke needs the singing in the stereo centre: only a stereo recording has one.
    (info->audio.channels == 2 ? ui->rbModeKaraoke : ui->rbModeNormal)->setChecked(true);

    // Called before the connections are made, so that it runs once on a complete form. setText on
    // the time fields emits textChanged and would otherwise run it with half the controls set.
    updateInfo();
    connect(ui->buBox, &QDialogButtonBox::helpRequested, this, &CreateRecogDocDlg::on_help);
    // Relies on setupUi having asked for a Help button, since button returns null for one that is
    // not there.
    ui->buBox->button(QDialogButtonBox::Help)->setShortcut(QKeySequence::HelpContents);
    // setChecked does not emit clicked, so code that changes one of these buttons has to call
    // updateInfo itself. The time fields differ: their textChanged also follows setText.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->rbAreaComplete),
                                    static_cast<QAbstractButton *>(ui->rbAreaSection),
                                    static_cast<QAbstractButton *>(ui->chkSinging),
                                    static_cast<QAbstractButton *>(ui->rbModeKaraoke),
                                    static_cast<QAbstractButton *>(ui->rbModeNormal)})
        connect(button, &QAbstractButton::clicked, this, &CreateRecogDocDlg::updateInfo);
    connect(ui->edAreaTime0, &QLineEdit::textChanged, this, &CreateRecogDocDlg::updateInfo);
    connect(ui->edAreaTime1, &QLineEdit::textChanged, this, &CreateRecogDocDlg::updateInfo);
    connect(ui->lbMode, &QLabel::linkActivated, this, &openHelpLink);
}

// Defined here, where the form is a complete type, as a unique_ptr needs to delete it.
CreateRecogDocDlg::~CreateRecogDocDlg() = default;

void CreateRecogDocDlg::updateInfo()
{
    RecogContentInfo &info = *m_info;
    const bool singing = ui->chkSinging->isChecked();
    info.audio.singing = singing;

    // -1 marks a value that is not valid.
    const qint64 lastSample = qint64(info.audio.numSamples) - 1;
    const bool section = ui->rbAreaSection->isChecked();
    // For a recording without samples the end is -1 here, so even the whole range is not valid and
    // OK stays disabled.
    qint64 start = 0, end = lastSample;
    if (section) {
        const int startSec = timeTextToSec(ui->edAreaTime0->text());
        const int endSec = timeTextToSec(ui->edAreaTime1->text());
        // Typed times of 3 s and 5 s at 44,100 give a section from 132,300 to 6 * 44,100 =
        // 264,600. In a recording of 10.5 s with 10 typed as the end, second 11 is cut to the last
        // sample, so the final half second is included.
        start = startSec >= 0 ? sampleAtSec(startSec, info.audio.sampleRate, lastSample) : -1;
        // The first sample of the next second: the typed end second is included.
        end = endSec >= 0 ? sampleAtSec(qint64(endSec) + 1, info.audio.sampleRate, lastSample) : -1;
        // A section ends after it starts, as typed and within the recording.
        if (start >= 0 && end >= 0 && (endSec <= startSec || end <= start))
            start = end = -1;
    }
    // The order was tested twice for a reason. From 5 s to 5 s gives the samples 220,500 and
    // 264,600, which are in order although the typed times are not; from 12 s to 15 s in a
    // recording of 10 s is in order as typed, but both ends are cut to the last sample.
    const bool valid = start >= 0 && end >= 0;
    // With a wrong input the record keeps the last valid range, and the disabled OK button stops
    // the user from accepting it.
    if (valid) {
        info.analysis.firstSample = qint32(start);
        info.analysis.lastSample = qint32(end);
    }
    // The radio button keeps its state while singing is unticked, so it does not decide alone:
    // without singing the result is 0 whichever mode is checked.
    info.analysis.karaoke = singing && ui->rbModeKaraoke->isChecked() ? 1 : 0;
    info.analysis.numChannels = 1;

    ui->edAreaTime0->setEnabled(section);
    ui->edAreaTime1->setEnabled(section);
    // Only what the user typed is marked: the whole range has nothing to correct.
    const QString invalid = tr("Ungültige Eingabe");
    // A wrong order has set both values to -1 and marks both fields; a single unreadable time
    // marks its own field only.
    setInputWarning(ui->edAreaTime0, section && start < 0 ? invalid : QString());
    setInputWarning(ui->edAreaTime1, section && end < 0 ? invalid : QString());
    ui->buBox->button(QDialogButtonBox::Ok)->setEnabled(valid);

    // For a mono recording the constructor has checked the normal mode, and disabling the buttons
    // keeps karaoke at 0.
    const bool stereo = info.audio.channels > 1;
    ui->rbModeKaraoke->setEnabled(stereo);
    ui->rbModeNormal->setEnabled(stereo);
    ui->lbMode->setEnabled(stereo);
    ui->wiSinging->setVisible(singing);
}

// Escape and closing the window come here as well as Cancel.
void CreateRecogDocDlg::reject()
{
    // Set before the base call, which ends the dialog. The other values stay as updateInfo left
    // them, so a caller has to look at this flag before using them.
    m_info->accepted = false;
    QDialog::reject();
}

void CreateRecogDocDlg::on_help()
{
    openHelpTarget(QStringLiteral("singing"));
}
