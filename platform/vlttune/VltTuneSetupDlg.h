#pragma once
// The sound set-up dialog: the audio driver FluidSynth plays through, the output
// gain and the reverb. OK stores them in the module's settings and applies them.
#include "VltTuneConfig.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace VltTune {

class SetupDlg : public QDialog
{
    Q_OBJECT
public:
    SetupDlg(QWidget *parent, const Config &config);

    Config config() const;

    // Entry point 85: the dialog over the window with that id (0: none). 1 when the
    // user accepted it.
    static int run(quintptr windowId);

private:
    Config m_config;
    QComboBox *cbDriver;
    QDoubleSpinBox *dspGain;
    QCheckBox *chkReverb;
};

} // namespace VltTune
