#pragma once
// The bridge to the sound module "vlttune", a library loaded at run time from one of
// a list of folders. It asks the library for its table of numbered entry points and
// offers what the sound manager and the note sequencer use: module voices from
// staff sounds, their volume and pan, note lists on and off, the module's dialogs,
// a sound chooser, sound descriptions, its version and icons.
//
// The module's own playback of score documents is never used by this program; the
// bridge leaves it out.
//
// Threads: everything on the GUI thread, except notesOn and notesOff, which the
// note sequencer calls on its thread while the GUI thread may set volume and pan.
// The bridge takes no lock; the module guards itself.
#include "ScoreSoundSound.h"
#include "VltTuneAbi.h"
#include "VltTuneRecords.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <limits>

class QLibrary;
class QWidget;

namespace VltHelper {

// One note to start: module voice handle, MIDI pitch, velocity, fine tuning in
// 1/1000 semitone.
struct ScoreSoundNote
{
    int voice = -1;
    int pitch = 60;
    int velocity = 80;
    int tuning = 0;
};

class ScoreSound : public QObject
{
    Q_OBJECT
public:
    // setVoiceVolPan's "leave as it is".
    static constexpr int UNCHANGED = std::numeric_limits<int>::min();

    // The call table: one slot per entry point, null where the module has none.
    struct CallTable
    {
        std::array<VltTune::EntryFn, VltTune::ENTRY_COUNT> entries{};
        QLibrary *library = nullptr;
    };

    // Unloaded; language: the program's language code ("de", "gb", ...).
    explicit ScoreSound(const QString &language, QObject *parent = nullptr);
    // Shuts the module down and unloads it, when it was loaded.
    ~ScoreSound() override;

    // Loads the module from the first folder that has a usable "vlttune" and starts
    // it. True at once when it is loaded already; false with lastError.
    bool init(const QStringList &folders, bool initFlag);
    QString lastError() const { return m_lastError; }
    bool isLoaded() const { return m_loaded; }

    // "major.minor.patch.build", empty without module.
    QString version();

    // A module voice for a staff sound, its sounds loaded: the voice handle, or -1
    // with lastError. *device (when given) receives the voice's output device, or
    // stays empty.
    int createVoice(const ScoreSoundSound &sound, QString *device = nullptr);
    void deleteVoice(int handle);
    // Volume 0..127 and pan -64..63 (clamped); UNCHANGED leaves one as it is.
    void setVoiceVolPan(int handle, int volume, int pan);

    // Note sequencer's thread: ends the notes with these module note handles.
    void notesOff(const QVector<int> &noteHandles);
    // Note sequencer's thread: starts the notes; one module note handle per note
    // (-1 where the module gave none, or without module).
    QVector<int> notesOn(const QVector<ScoreSoundNote> &notes);

    // The module's voice-template editor; null without module or editor.
    QWidget *templateEditor(int arg);

    // The module's sound-font dialog (flag: always show it; otherwise only when no
    // sound font is found) and its set-up dialog. False without module.
    bool showSoundFontDlg(QWidget *parent, bool flag, const QString &title, const QString &text);
    bool showSoundSetupDlg(QWidget *parent, int arg);

    // The module's sound chooser at widget; true when the user chose a sound, which
    // is then in sound. flagA and flagB choose the chooser's kind.
    bool selectVoiceSound(ScoreSoundSound &sound, QWidget *widget, bool flagA, bool flagB);
    // Two texts describing the sound (empty without module).
    void soundDescription(const ScoreSoundSound &sound, QString &text1, QString &text2);

    // The records the bridge builds from a staff sound, and a staff sound read back
    // from a voice record (the chooser's answer), with each value limited to its range.
    static VltTune::SoundRecord soundRecordOf(const ScoreSoundSound &sound);
    static VltTune::VoiceRecord voiceRecordOf(const ScoreSoundSound &sound);
    static ScoreSoundSound staffSoundOf(const VltTune::VoiceRecord &rec);

    // Icons for the module's user interface, pairwise.
    void setIcons(const QVector<int> &ids, const QVector<QIcon> &icons);

    int soundFlags() const { return m_soundFlags; }
    bool mustReload() const { return m_mustReload; }

    // The module's numeric language code for a program language code.
    static int moduleLanguageCode(const QString &language);

signals:
    void si_soundFlagsChanged(int nFlags);
    void si_mustReloadChanged(bool bMustReload);
    void si_help(QString sTarget);

public slots:
    // A score file of the module's own playback changed (never here).
    void on_vltFileChangedQueued(int CFN, VltTune::VltFilePos pos);

private:
    // Calls entry point N; a slot the module left empty answers R(-1) without a call.
    template <int N, typename... A>
    auto call(A... args) const
    {
        return VltTune::callEntry<N>(m_callTable.entries[size_t(N)], args...);
    }

    // Loads the library at path into the table: 0, or -1 with every slot empty.
    static int OpenDll(CallTable &table, const QString &path, int languageCode);

    // Entry point 138 for a sound record; false when it gives no description.
    bool describe(const VltTune::SoundRecord &sound, int flags, VltTune::SoundRecord *description);
    // lastError for an operation that needs the module.
    void setNotLoadedError();
    // After a dialog: mustReload and the sound flags, with their signals.
    void afterDialog();
    void readSoundFlags();

    QString m_language;
    QString m_lastError;
    bool m_loaded = false;
    bool m_initFlag = false;
    CallTable m_callTable;
    int m_soundFlagMask = 111;
    int m_soundFlags = 0;
    bool m_mustReload = false;
    // The text of a failed loading, repeated by later operations.
    QString m_loadError;
    QPointer<QObject> m_moduleObject;
};

} // namespace VltHelper
