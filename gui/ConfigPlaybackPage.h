#pragma once
// The settings page "Vorspiel": the audio device that plays the recording,
// and the sound module's own set-up and sound-font download for the playback
// of the recognised notes. A configured device that the system no longer
// offers stays in the list, so that the setting is neither lost nor silently
// replaced. The page edits only the device of its record. GUI thread only.
#include <QWidget>

struct ConfigPlaybackPageForm;
struct SoundManagConfig;

namespace VltHelper {
class GuiDataSync;
}

class ConfigPlaybackPage : public QWidget
{
    Q_OBJECT
public:
    // The binding and the record must outlive the page.
    ConfigPlaybackPage(VltHelper::GuiDataSync *sync, SoundManagConfig *config, QWidget *parent = nullptr);
    ~ConfigPlaybackPage() override;

    // The device list after the system's default entry: the system's devices
    // in its order (without empty names), then the configured device when it is not empty and not
    // among them (names compare case-sensitively).
    static QStringList deviceEntries(const QStringList &systemDevices, const QString &configured);

public slots:
    void on_updateGui();
    void on_cbWaveDev();
    void on_buMidi();
    void on_buSoundFont();

private:
    ConfigPlaybackPageForm *ui;
    VltHelper::GuiDataSync *sync;
    SoundManagConfig *config;
};
