/*
 * Offers the drum kit and 128 programs as one list and translates between list rows and the
 * program fields of a voice record. rowOf() picks the row to preselect, record() does the reverse
 * for the selected row, and run() shows the dialog and overwrites the caller's record only after
 * OK with a row selected.
 */
#include "VltTuneSoundChooser.h"

#include "VltTuneEngine.h"
#include "VltTuneGmNames.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QRect>
#include <QVBoxLayout>

namespace VltTune {

SoundChooser::SoundChooser(QWidget *parent, const VoiceRecord &rec)
    : QDialog(parent)
    , m_record(rec)
{
    setObjectName("VltTuneSoundChooser");
    setWindowTitle(tr("Klang wählen"));
    setWindowIcon(Engine::instance().icon(0));
    auto *layout = new QVBoxLayout(this);
    liSounds = new QListWidget(this);
    liSounds->setObjectName("liSounds");
    liSounds->addItem(GmNames::percussionName());
    for (int p = 0; p < 128; ++p)
        liSounds->addItem(QString("%1 %2").arg(p + 1).arg(GmNames::programName(p)));
    liSounds->setCurrentRow(rowOf(rec));
    layout->addWidget(liSounds);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(liSounds, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int SoundChooser::rowOf(const VoiceRecord &rec)
{
    const qint32 program = rec.sound.program;
    if (program == PROGRAM_PERCUSSION || (program < 0 && rec.program7 == PROGRAM7_PERCUSSION))
        return 0;
    // The sound record's program wins when it is 0..255, else the header's program7 counts.
    // Program 200 gives row 1 + (200 & 127) = 73; an empty sound (-1) with program7 5 gives row 6.
    return 1 + ((program >= 0 && program < PROGRAM_PERCUSSION) ? (program & 127) : (rec.program7 & 127));
}

VoiceRecord SoundChooser::record() const
{
    VoiceRecord r = m_record;
    const int row = liSounds->currentRow();
    // Both program fields are written together, as rowOf() reads either. Without a current row
    // (-1) both stay as they were.
    if (row == 0) {
        r.program7 = PROGRAM7_PERCUSSION;
        r.sound.program = PROGRAM_PERCUSSION;
    } else if (row > 0) {
        r.program7 = quint8(row - 1);
        r.sound.program = row - 1;
    }
    r.sound.bankWord = BANK_WORD_DEFAULT;
    return r;
}

int SoundChooser::run(QWidget *window, const QRect &rect, VoiceRecord *rec)
{
    SoundChooser dlg(window, *rec);
    if (rect.isValid())
        dlg.move(rect.bottomLeft());
    if (dlg.exec() != QDialog::Accepted || dlg.liSounds->currentRow() < 0)
        return 0;
    *rec = dlg.record();
    return 1;
}

} // namespace VltTune
