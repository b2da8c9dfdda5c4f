#pragma once
// The sound chooser: the General MIDI programs and the drum kit in one list, shown
// at the caller's widget. Choosing changes the program of a voice record; its other
// fields stay.
#include "VltTuneRecords.h"

#include <QDialog>

class QListWidget;
class QRect;

namespace VltTune {

class SoundChooser : public QDialog
{
    Q_OBJECT
public:
    SoundChooser(QWidget *parent, const VoiceRecord &rec);

    // The record with the chosen program.
    VoiceRecord record() const;

    // Entry point 108: shown below rect (screen coordinates). 1 when the user chose
    // a sound; *rec then holds it.
    static int run(QWidget *window, const QRect &rect, VoiceRecord *rec);

    // List row of a record: 0 the drum kit, 1 + program otherwise.
    static int rowOf(const VoiceRecord &rec);

private:
    VoiceRecord m_record;
    QListWidget *liSounds;
};

} // namespace VltTune
