/*
 * Lets the user edit a copy of the engine's settings in a modal form. The constructor fills the
 * controls from the Config it is given, and config() reads them back into another copy. run()
 * joins the two: it fetches the engine's settings, shows the dialog and calls setConfig() only
 * after OK, so Cancel changes nothing.
 */
#include "VltTuneSetupDlg.h"

#include "VltTuneEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace VltTune {

SetupDlg::SetupDlg(QWidget *parent, const Config &config)
    : QDialog(parent)
    , m_config(config)
{
    setObjectName("VltTuneSetupDlg");
    setWindowTitle(tr("Klangeinstellungen"));
    setWindowIcon(Engine::instance().icon(0));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cbDriver = new QComboBox(this);
    cbDriver->setObjectName("cbDriver");
    for (const QString &d : Config::drivers())
        cbDriver->addItem(Config::driverTitle(d), d);
    // findData() gives -1 for a driver that is not in the list; max() turns that into the first
    // entry, which OK then stores.
    cbDriver->setCurrentIndex(std::max(0, cbDriver->findData(config.audioDriver)));
    form->addRow(tr("Audioausgabe:"), cbDriver);
    dspGain = new QDoubleSpinBox(this);
    dspGain->setObjectName("dspGain");
    // The range comes before setValue(), which clamps to it: a stored gain of 3.0 is shown, and
    // returned, as 2.0.
    dspGain->setRange(0.05, 2.0);
    dspGain->setSingleStep(0.05);
    dspGain->setDecimals(2);
    dspGain->setValue(config.gain);
    form->addRow(tr("Lautstärke (Verstärkung):"), dspGain);
    chkReverb = new QCheckBox(tr("Nachhall"), this);
    chkReverb->setObjectName("chkReverb");
    chkReverb->setChecked(config.reverb);
    form->addRow(QString(), chkReverb);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

Config SetupDlg::config() const
{
    // Starts from the constructor's settings so that those without a control here, such as the
    // sound font, are kept.
    Config c = m_config;
    c.audioDriver = cbDriver->currentData().toString();
    c.gain = dspGain->value();
    c.reverb = chkReverb->isChecked();
    return c;
}

int SetupDlg::run(quintptr windowId)
{
    QWidget *parent = windowId ? QWidget::find(WId(windowId)) : nullptr;
    Engine &engine = Engine::instance();
    SetupDlg dlg(parent, engine.config());
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    engine.setConfig(dlg.config());
    return 1;
}

} // namespace VltTune
