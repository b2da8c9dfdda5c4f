#pragma once
// The sound module in tests: a "vlttune" library (the real one in build/bin or the
// recording test module) loaded through QLibrary, with typed calls of its entry
// points. An empty slot answers -1, as the program's stub does.
#include "VltTuneAbi.h"
#include "VltTuneRecords.h"

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <QVector>

namespace testing {
namespace marisco {

// The folder of the real module (the program's folder, build/bin).
QString vltTuneModuleDir();
// The folder of the recording test module (also named "vlttune").
QString vltTuneFakeDir();
// The folder of a library named "vlttune" without the table function.
QString vltTuneNoTableDir();

// Gives this test process a settings store of its own (in a fresh scratch folder,
// made on the first call) and empties the sound module's settings there: tests that
// run side by side never see each other's sound font or driver.
void clearModuleSettings();

// A voice record of a General MIDI program (0..127) or of the drum kit.
VltTune::VoiceRecord melodicVoice(int program, int volume = 100, int pan = 0, int preferredChannel = 0);
VltTune::VoiceRecord percussionVoice(int volume = 100, int preferredChannel = 0);
// A note-on record.
VltTune::NoteOnRecord noteOn(int voice, int pitch, int velocity = 100, int tuning = 0);

class VltTuneLibrary
{
public:
    // Loads folder + "/vlttune" and asks it for its table.
    explicit VltTuneLibrary(const QString &folder = vltTuneModuleDir());
    ~VltTuneLibrary();

    bool ok() const { return m_table != nullptr; }
    QString errorString() const { return m_lib.errorString(); }
    QString fileName() const { return m_lib.fileName(); }

    VltTune::EntryFn entry(int n) const;

    // Calls entry point N; an empty slot gives R(-1).
    template <int N, typename... A>
    auto call(A... args) const
    {
        return VltTune::callEntry<N>(entry(N), args...);
    }

    // Another exported function of the library, or null.
    QFunctionPointer resolve(const char *name);
    // The module's capture output (a WAVE path, or empty for the audio driver).
    int setCapture(const QString &wavePath);
    // Frame 0 of the open capture file at a moment from now; -1 without the function.
    int setCaptureOrigin(double secondsFromNow);

    // Entry points with records: 14, 18, 17 (volume and pan), 119, 15.
    int createVoice(const VltTune::VoiceRecord &rec) const;
    bool voiceRecord(int handle, VltTune::VoiceRecord *rec) const;
    int setVoiceVolPan(int handle, int volume, int pan) const;
    int loadSounds(int handle) const;
    int deleteVoice(int handle) const;
    // 83 with one record per note; the handles the module wrote.
    QVector<qint16> notesOn(QVector<VltTune::NoteOnRecord> notes) const;
    int notesOff(const QVector<qint16> &handles) const;

private:
    QLibrary m_lib;
    const VltTune::EntryFn *m_table = nullptr;
    int m_count = 0;
};

} // namespace marisco
} // namespace testing

namespace testing {
namespace marisco {

// The recording test module's controls (see tests/support/fakevlttune): the log of
// calls, scripted answers and the module object's signals.
class VltTuneRecorderControl
{
public:
    explicit VltTuneRecorderControl(VltTuneLibrary &lib);

    bool ok() const;
    void reset();
    // "result.N": entry point N's answer; "voices.14" = n: voice creations after
    // the n-th fail; "empty.N" = 1: slot N empty in the next
    // table; "object": 1 the module object, 0 null, -1 the value -1; "version".
    void set(const char *key, int value);
    // "bytes.18", "bytes.108", "bytes.138.device", "bytes.138.texts".
    void setBytes(const char *key, const QByteArray &bytes);
    QStringList log() const;
    // The log lines of entry point n ("14 ...").
    QStringList calls(int n) const;
    void emitHelp(const QString &target);
    void emitFileChanged(int cfn);

private:
    void (*m_reset)() = nullptr;
    void (*m_set)(const char *, int) = nullptr;
    void (*m_setBytes)(const char *, const char *, int) = nullptr;
    const char *(*m_log)() = nullptr;
    void (*m_emitHelp)(const char *) = nullptr;
    void (*m_emitFileChanged)(int) = nullptr;
};

} // namespace marisco
} // namespace testing
