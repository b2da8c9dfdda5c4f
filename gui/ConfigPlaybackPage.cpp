/*
 * Offers a choice of the wave output device and two buttons that open dialogs of the sound
 * manager. The list is filled once in the constructor from the system's devices and the record,
 * and each entry's data holds the device name. A choice runs on_cbWaveDev, which writes the record
 * and then tells the binding; an update from the binding runs on_updateGui, which selects the
 * entry that matches the record. The buttons leave the record alone.
 */
#include "gui/ConfigPlaybackPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ToolsGui.h"
#include "gui/panels/HelpField.h"
#include "kernel/Kernel.h"
#include "kernel/sound/CSoundOutput.h"
#include "kernel/sound/SoundManagConfig.h"
#include "kernel/sound/SoundManager.h"
#include "vltHelper/GuiDataSync.h"

namespace {

QString trPage(const char *text)
{
    return QCoreApplication::translate("ConfigPlaybackPage", text);
}

// Asked for at each click instead of being kept, and null while there is no kernel, so callers
// have to test the result.
SoundManager *soundManager()
{
    return theKernel ? theKernel->soundManager() : nullptr;
}

} // namespace

struct ConfigPlaybackPageForm
{
    QLabel *label;
    QComboBox *cbWaveDev;
    QPushButton *buMidi;
    HelpField *hfMidi;
    QPushButton *buSoundFont;

    void setupUi(QWidget *page)
    {
        page->setObjectName(QStringLiteral("ConfigPlaybackPage"));
        page->resize(214, 198);
        auto *top = new QVBoxLayout(page);

        auto *grpWave = new QGroupBox(trPage("Vorspiel des Originals"), page);
        grpWave->setObjectName(QStringLiteral("grpWave"));
        auto *waveLayout = new QVBoxLayout(grpWave);
        label = new QLabel(trPage("&Gerät:"), grpWave);
        label->setObjectName(QStringLiteral("label"));
        cbWaveDev = new QComboBox(grpWave);
        cbWaveDev->setObjectName(QStringLiteral("cbWaveDev"));
        // The label carries the mnemonic for the box: Alt+G moves the focus to the device list.
        label->setBuddy(cbWaveDev);
        waveLayout->addWidget(label);
        waveLayout->addWidget(cbWaveDev);
        top->addWidget(grpWave);

        auto *grpMidi = new QGroupBox(trPage("Vorspiel der Erkennung"), page);
        grpMidi->setObjectName(QStringLiteral("grpMidi"));
        auto *midiLayout = new QVBoxLayout(grpMidi);
        auto *setupRow = new QHBoxLayout;
        buMidi = new QPushButton(trPage("&Einrichten..."), grpMidi);
        buMidi->setObjectName(QStringLiteral("buMidi"));
        hfMidi = new HelpField(grpMidi);
        hfMidi->setObjectName(QStringLiteral("hfMidi"));
        hfMidi->setMinimumSize(16, 16);
        setupRow->addWidget(buMidi);
        setupRow->addWidget(hfMidi);
        setupRow->addStretch();
        midiLayout->addLayout(setupRow);
        buSoundFont = new QPushButton(trPage("&Soundfont herunterladen..."), grpMidi);
        buSoundFont->setObjectName(QStringLiteral("buSoundFont"));
        midiLayout->addWidget(buSoundFont);
        top->addWidget(grpMidi);
        top->addStretch();
    }
};

ConfigPlaybackPage::ConfigPlaybackPage(VltHelper::GuiDataSync *sync, SoundManagConfig *config, QWidget *parent)
    : QWidget(parent), ui(new ConfigPlaybackPageForm), sync(sync), config(config)
{
    ui->setupUi(this);
    ui->hfMidi->setHelpText(trPage(
        "<p>Das Vorspiel der erkannten Töne erfolgt über das Modul <b>Veltrano-tune</b>, eine einheitliche "
        "Sound-Schnittstelle für alle Programme von veltrano-software.</p><p>Zur besseren Soundqualität und für "
        "korrekte zeitliche Synchronisierung mit dem Original empfehlen wir die Verwendung eines "
        "<b>Soundfonts</b>.</p><p>Details finden Sie in der <a href='help:///configPlayback'>Hilfe</a>.</p>"));

    // The system's default first (empty data), then the devices it offers now,
    // then a configured device it no longer offers.
    QComboBox *box = ui->cbWaveDev;
    box->addItem(trPage("[Standardgerät]"), QString());
    for (const QString &name : deviceEntries(CSoundOutput::deviceNames(), config->waveOutDev))
        box->addItem(name, name);

    // Connected only after the list is filled: the first addItem moves the index from -1 to 0 and
    // emits currentIndexChanged, and on_cbWaveDev would then overwrite the configured device with
    // the default entry's empty name.
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ConfigPlaybackPage::on_cbWaveDev);
    connect(ui->buMidi, &QPushButton::clicked, this, &ConfigPlaybackPage::on_buMidi);
    connect(ui->buSoundFont, &QPushButton::clicked, this, &ConfigPlaybackPage::on_buSoundFont);
    connect(sync, &VltHelper::GuiDataSync::si_updateGui, this, &ConfigPlaybackPage::on_updateGui);
    setComboCurrentData(box, config->waveOutDev);
}

// With the system devices "A", "", "B" and "C" configured, the result is "A", "B", "C"; with "b"
// configured it ends in "b", and with nothing configured it is "A", "B".
QStringList ConfigPlaybackPage::deviceEntries(const QStringList &systemDevices, const QString &configured)
{
    // A device without a name (some sound systems list one) could not be told
    // from the default entry, whose data is empty as well.
    QStringList entries;
    for (const QString &name : systemDevices)
        if (!name.isEmpty())
            entries << name;
    // An empty setting means the default entry, which the constructor adds by itself.
    if (!configured.isEmpty() && !systemDevices.contains(configured, Qt::CaseSensitive))
        entries << configured;
    return entries;
}

ConfigPlaybackPage::~ConfigPlaybackPage()
{
    delete ui;
}

// Selecting the entry that is already current changes no index, so QComboBox emits nothing and no
// further round through on_cbWaveDev starts.
void ConfigPlaybackPage::on_updateGui()
{
    setComboCurrentData(ui->cbWaveDev, config->waveOutDev);
}

void ConfigPlaybackPage::on_cbWaveDev()
{
    config->waveOutDev = comboCurrentData(ui->cbWaveDev, QString()).toString();
    // The record is written before this, so whoever the binding tells finds the new device in it.
    sync->emitGuiChanged(this);
    sync->updateGui();
}

void ConfigPlaybackPage::on_buMidi()
{
    // The module keeps its own set-up; the record here does not change.
    if (SoundManager *sound = soundManager())
        sound->showSoundSetupDlg(this);
}

// Without a sound manager the click has no effect, as with on_buMidi.
void ConfigPlaybackPage::on_buSoundFont()
{
    if (SoundManager *sound = soundManager())
        sound->showSoundFontDlg(this, true, QString(), QString());
}
