/*
 * Talks to a sound module through a table of numbered functions that init() fills and call<N>()
 * uses. Staff sounds cross over as encoded byte records: createVoice() turns one into a voice
 * handle, which then serves volume, pan, notes and deletion, and notesOn() returns the note
 * handles that notesOff() takes. Until init() succeeds, the other methods leave the module alone
 * and report failure, give an empty answer or do nothing. The sound-font and set-up dialogs end in
 * afterDialog(), which reads the sound flags again and signals a change.
 */
#include "ScoreSound.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QLibrary>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace VltHelper {

namespace {

using namespace VltTune;

// Options set after loading: (value, mask) pairs.
constexpr int OPTION_INIT_FLAG = 33554432;
constexpr int SOUND_SETUP_ONE = 1;
// The sound chooser's kinds.
constexpr int CHOOSER_FLAGS_A = 69271552;
constexpr int CHOOSER_FLAGS_B = 136380416;
constexpr int CHOOSER_FLAGS_PLAIN = 2162688;

} // namespace

ScoreSound::ScoreSound(const QString &language, QObject *parent)
    : QObject(parent)
    , m_language(language)
{
    // Registered here, by the program, before any module runs: a registration made
    // by the module would point into a library that is unloaded later.
    qRegisterMetaType<VltTune::VltFilePos>("VltTune::VltFilePos");
}

ScoreSound::~ScoreSound()
{
    // The module's signals are cut and calls already queued are dropped first, then the module
    // shuts down while its code is still mapped. Unloading comes last because the table's entries
    // point into the library.
    if (m_loaded) {
        // The QPointer is null when the module has already deleted its object.
        if (m_moduleObject)
            m_moduleObject->disconnect(this);
        QCoreApplication::removePostedEvents(this);
        call<EP_EXIT>();
        qDebug() << "unloading DLL";
        m_callTable.library->unload();
        qDebug() << "deleting DLL instance";
        delete m_callTable.library;
        m_callTable.library = nullptr;
    }
}

int ScoreSound::moduleLanguageCode(const QString &language)
{
    static const QHash<QString, int> codes = {{"de", 1}, {"gb", 6}, {"us", 5}, {"fr", 11},
                                              {"nl", 7}, {"fi", 3}, {"pl", 9}};
    // Codes missing from the table give 10; the match is case-sensitive, so "gb" gives 6 but "GB"
    // gives 10.
    return codes.value(language, 10);
}

bool ScoreSound::init(const QStringList &folders, bool initFlag)
{
    m_initFlag = initFlag;
    if (m_loaded)
        return true;
    const int languageCode = moduleLanguageCode(m_language);
    for (const QString &folder : folders) {
        // Prefix and suffix are left to QLibrary, which tries the platform's own, such as
        // libvlttune.so on Linux.
        const QString path = folder + "/vlttune";
        qDebug() << "ScoreSound::init, before OpenDll - path:" << path;
        if (OpenDll(m_callTable, path, languageCode) == 0) {
            m_loaded = true;
            qDebug() << QString("vlttune-Bibliothek %1 erfolgreich geladen.").arg(path);
            break;
        }
    }
    if (!m_loaded) {
        m_lastError = tr("Fehler beim Laden der vlttune-Bibliothek (Pfade %1).").arg(folders.join(", "));
        m_loadError = m_lastError;
        return false;
    }

    if (m_initFlag)
        call<EP_SET_OPTION>(OPTION_INIT_FLAG, OPTION_INIT_FLAG);
    call<EP_SET_OPTION>(256, 0);
    call<EP_SET_OPTION>(2560, 0);
    call<EP_SET_OPTION>(4096, 4096);
    // Stored without a signal: si_soundFlagsChanged reports later differences from this value. The
    // mask 111 keeps bits 0 to 6 except bit 4, so an answer of 16 counts as 0.
    m_soundFlags = call<EP_SOUND_FLAGS>() & m_soundFlagMask;
    call<EP_SET_TEMPO>(-1.0, 1.0);
    QObject *object = call<EP_MODULE_OBJECT>();
    // An empty slot answers with the pointer value -1 instead of null, so both are ruled out
    // before the object is used.
    if (object && object != reinterpret_cast<QObject *>(intptr_t(-1))) {
        m_moduleObject = object;
        // The object is known here only as a QObject, hence the connection by signature text,
        // matched at run time. The queued call copies its arguments, which needs the type
        // registration made in the constructor.
        connect(object, SIGNAL(VltFileChangedQueued(int, VltTune::VltFilePos)), this,
                SLOT(on_vltFileChangedQueued(int, VltTune::VltFilePos)), Qt::QueuedConnection);
        connect(object, SIGNAL(Help(QString)), this, SIGNAL(si_help(QString)));
    }
    return true;
}

int ScoreSound::OpenDll(CallTable &table, const QString &path, int languageCode)
{
    qDebug() << QString("language=%1i").arg(languageCode);
    // Slots the module does not fill stay null, and call<N>() then answers -1 for them.
    table.entries.fill(nullptr);
    // The module links what it uses (FluidSynth, Qt): there are no companion
    // libraries to load before it on this platform.
    qDebug() << "OpenDll: no companion libraries to load";

    auto *library = new QLibrary(path);
    TableFn tableFn = nullptr;
    if (library->load())
        tableFn = reinterpret_cast<TableFn>(library->resolve(TABLE_FUNCTION));
    int count = 0;
    const EntryFn *entries = tableFn ? tableFn(&count) : nullptr;
    // A library that does not load, one without the table function and one with an empty table all
    // end here, so init() goes on to the next folder.
    if (!entries || count <= 0) {
        qWarning() << "OpenDll:" << path << library->errorString();
        library->unload();
        delete library;
        return -1;
    }
    // Limited to the shorter table: a longer module table is cut at ENTRY_COUNT, and a shorter one
    // leaves the remaining slots null.
    std::copy_n(entries, std::min(count, ENTRY_COUNT), table.entries.begin());
    table.library = library;

    // The language is set before the module is started. callEntry is used directly because this
    // static method has no object whose table call<N>() could use.
    callEntry<EP_SET_LANGUAGE>(table.entries[EP_SET_LANGUAGE], qint16(languageCode));
    callEntry<EP_INIT>(table.entries[EP_INIT]);
    return 0;
}

void ScoreSound::setNotLoadedError()
{
    // m_loadError is empty as long as no init() has failed; the general text stands in then.
    m_lastError = m_loadError.isEmpty() ? tr("Fehler: Die vlttune-Bibliothek wurde nicht geladen.") : m_loadError;
}

QString ScoreSound::version()
{
    if (!m_loaded)
        return QString();
    quint32 v = 0;
    int reserved = 0;
    // A missing entry point answers -1 as well and so gives the empty string.
    if (call<EP_VERSION>(&v, &reserved) < 0)
        return QString();
    return QString("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
}

VltTune::SoundRecord ScoreSound::soundRecordOf(const ScoreSoundSound &sound)
{
    SoundRecord r;
    // An instr of 130 gives program 130 and a top byte of 2 in the bank word; 300 is first limited
    // to 255, which gives 127 there.
    const int instr = std::clamp(sound.instr, 0, 255);
    r.program = sound.percussion ? PROGRAM_PERCUSSION : instr;
    r.bankWord = BANK_WORD_DEFAULT;
    // Instruments from 128 on name their bank in the top byte.
    if (!sound.percussion && instr >= 128)
        r.bankWord = qint32((quint32(BANK_WORD_DEFAULT) & 0x00ffffffu) | (quint32(instr - 128) << 24));
    r.device = sound.device;
    r.sample = sound.sample;
    r.genericSound = sound.genericSound;
    return r;
}

VltTune::VoiceRecord ScoreSound::voiceRecordOf(const ScoreSoundSound &sound)
{
    VoiceRecord r;
    // The seven-bit program wraps where the sound record keeps the full number: 130 gives 2 here
    // and 130 in r.sound.
    r.program7 = quint8(sound.percussion ? PROGRAM7_PERCUSSION : (std::clamp(sound.instr, 0, 255) & 127));
    r.volume = quint8(std::clamp(sound.volume, 0, 127));
    r.pan = qint8(std::clamp(sound.panorama, -64, 63));
    r.setPreferredChannel(sound.preferredChannel);
    r.sound = soundRecordOf(sound);
    return r;
}

ScoreSoundSound ScoreSound::staffSoundOf(const VltTune::VoiceRecord &rec)
{
    ScoreSoundSound s;
    s.instr = std::clamp(int(rec.sound.program), 0, 255);
    // Compared with the record's own program, since the clamped instr may differ from it. The
    // instr a percussion sound had before encoding is not recovered.
    s.percussion = rec.sound.program == PROGRAM_PERCUSSION;
    s.volume = std::min(int(rec.volume), 127);
    s.panorama = std::clamp(int(rec.pan), -64, 63);
    s.device = rec.sound.device;
    s.sample = rec.sound.sample;
    s.genericSound = rec.sound.genericSound;
    s.preferredChannel = std::clamp(rec.preferredChannel(), 0, 16);
    return s;
}

int ScoreSound::createVoice(const ScoreSoundSound &sound, QString *device)
{
    if (device)
        device->clear();
    if (!m_loaded) {
        setNotLoadedError();
        return -1;
    }
    const VoiceRecord rec = voiceRecordOf(sound);
    const QByteArray bytes = rec.encode();
    // The answer is read as a signed 16-bit number, so 0xFFFF becomes -1 and counts as a failure.
    const int handle =
        qint16(call<EP_CREATE_VOICE>(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()));
    if (handle < 0) {
        m_lastError = tr("Fehler beim Erstellen einer vlttune-Stimme.");
        return -1;
    }
    if (call<EP_LOAD_SOUNDS>(handle) < 0) {
        m_lastError = tr("Fehler/Abbruch beim Laden der Klänge.");
        // The voice already exists in the module at this point; without the deletion it would stay
        // there with no handle known to the caller.
        call<EP_DELETE_VOICE>(handle);
        return -1;
    }
    SoundRecord description;
    // A missing description does not fail the voice: the handle is still returned and *device
    // stays empty.
    if (device && describe(rec.sound, DESCRIBE_OUTPUT_DEVICE, &description))
        *device = description.device;
    return handle;
}

bool ScoreSound::describe(const VltTune::SoundRecord &sound, int flags, VltTune::SoundRecord *description)
{
    const QByteArray in = sound.encode();
    // The module fills an empty description record, in place.
    QByteArray out = SoundRecord().encode();
    // Padded to the full capacity so that the module can write a record longer than the empty one.
    out.append(QByteArray(RECORD_CAPACITY - out.size(), '\0'));
    auto *p = reinterpret_cast<uchar *>(out.data());
    // Decoded only after an answer of 0; the -1 of an empty slot counts as no description.
    return call<EP_DESCRIBE>(reinterpret_cast<const uchar *>(in.constData()), in.size(), p, out.size(), flags) == 0
        && SoundRecord::decode(p, out.size(), description);
}

bool ScoreSound::selectVoiceSound(ScoreSoundSound &sound, QWidget *widget, bool flagA, bool flagB)
{
    if (!m_loaded) {
        setNotLoadedError();
        return false;
    }
    const QRect rect = widget ? QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) : QRect();
    // One buffer serves both ways: it goes in with the current sound and comes back with the
    // chosen one, hence the padding.
    QByteArray buf = voiceRecordOf(sound).encode();
    buf.append(QByteArray(RECORD_CAPACITY - buf.size(), '\0'));
    auto *p = reinterpret_cast<uchar *>(buf.data());
    // flagA wins when both flags are set.
    const int flags = flagA ? CHOOSER_FLAGS_A : (flagB ? CHOOSER_FLAGS_B : CHOOSER_FLAGS_PLAIN);
    if (call<EP_CHOOSE_SOUND>(widget ? widget->window() : nullptr, &rect, flags, p, buf.size()) <= 0)
        return false;
    VoiceRecord chosen;
    if (!VoiceRecord::decode(p, buf.size(), &chosen))
        return false;
    // Reached only with a decoded choice, so a cancelled or failed chooser leaves the caller's
    // sound untouched.
    sound = staffSoundOf(chosen);
    return true;
}

void ScoreSound::soundDescription(const ScoreSoundSound &sound, QString &text1, QString &text2)
{
    text1.clear();
    text2.clear();
    SoundRecord description;
    if (m_loaded && describe(soundRecordOf(sound), DESCRIBE_SOUND_TEXTS, &description)) {
        // For this request the texts are taken from the description's device and sample fields.
        text1 = description.device;
        text2 = description.sample;
    }
}

void ScoreSound::deleteVoice(int handle)
{
    // Negative handles are ignored, so the -1 of a failed createVoice() may be passed in.
    if (m_loaded && handle >= 0)
        call<EP_DELETE_VOICE>(handle);
}

void ScoreSound::setVoiceVolPan(int handle, int volume, int pan)
{
    if (!m_loaded || handle < 0 || (volume == UNCHANGED && pan == UNCHANGED))
        return;
    QByteArray buf(RECORD_CAPACITY, '\0');
    auto *p = reinterpret_cast<uchar *>(buf.data());
    VoiceRecord rec;
    // The whole record is read, changed and written back, which keeps its other fields; when
    // reading fails nothing is written. Volume 200 with pan UNCHANGED writes volume 127 and the
    // old pan.
    if (call<EP_GET_VOICE>(handle, p, buf.size()) != 0 || !VoiceRecord::decode(p, buf.size(), &rec))
        return;
    if (volume != UNCHANGED)
        rec.volume = quint8(std::clamp(volume, 0, 127));
    if (pan != UNCHANGED)
        rec.pan = qint8(std::clamp(pan, -64, 63));
    const QByteArray out = rec.encode();
    call<EP_SET_VOICE>(handle, reinterpret_cast<const uchar *>(out.constData()), out.size());
}

void ScoreSound::notesOff(const QVector<int> &noteHandles)
{
    if (!m_loaded || noteHandles.isEmpty())
        return;
    QVector<qint16> handles;
    handles.reserve(noteHandles.size());
    for (int h : noteHandles)
        handles << qint16(h);
    call<EP_NOTES_OFF>(handles.size(), handles.constData());
}

QVector<int> ScoreSound::notesOn(const QVector<ScoreSoundNote> &notes)
{
    QVector<NoteOnRecord> records(notes.size());
    for (int i = 0; i < notes.size(); ++i) {
        NoteOnRecord &r = records[i];
        r.voice = qint16(notes[i].voice);
        r.pitch = quint8(notes[i].pitch);
        r.status = NOTE_ON_STATUS;
        r.velocity = qint16(notes[i].velocity);
        r.tuning = qint16(notes[i].tuning);
        // Preset so that a note left unanswered, or a call not made, comes back as -1.
        r.noteHandle = -1;
    }
    // The module writes the note handles into these same records, which are read back below in the
    // order of the notes.
    if (m_loaded && !records.isEmpty())
        call<EP_NOTES_ON>(records.size(), reinterpret_cast<uchar *>(records.data()), int(sizeof(NoteOnRecord)), -1);
    QVector<int> handles;
    handles.reserve(records.size());
    for (const NoteOnRecord &r : records)
        handles << r.noteHandle;
    return handles;
}

QWidget *ScoreSound::templateEditor(int arg)
{
    if (!m_loaded)
        return nullptr;
    QWidget *w = call<EP_TEMPLATE_EDITOR>(arg);
    // The pointer value -1 of an empty slot must not reach callers as a widget.
    return w == reinterpret_cast<QWidget *>(intptr_t(-1)) ? nullptr : w;
}

bool ScoreSound::showSoundFontDlg(QWidget *parent, bool flag, const QString &title, const QString &text)
{
    if (!m_loaded) {
        setNotLoadedError();
        return false;
    }
    const int mode = flag ? SOUND_FONT_DLG_ALWAYS : SOUND_FONT_DLG_OFFER;
    // Empty texts go over as null pointers. The dialog's answer is not looked at: true means that
    // the module was loaded, not that the user accepted.
    call<EP_SOUND_FONT_DLG>(parent, mode, text.isEmpty() ? nullptr : &text, title.isEmpty() ? nullptr : &title);
    afterDialog();
    return true;
}

bool ScoreSound::showSoundSetupDlg(QWidget *parent, int arg)
{
    if (!m_loaded) {
        setNotLoadedError();
        return false;
    }
    // winId() belongs to the top-level window and makes it native if it is not yet; 0 stands for
    // no parent.
    const quintptr windowId = parent ? quintptr(parent->window()->winId()) : 0;
    call<EP_SETUP_DLG>(windowId, SOUND_SETUP_ONE, std::max(arg, 0));
    afterDialog();
    return true;
}

void ScoreSound::afterDialog()
{
    // Nothing in this class sets the flag back, so the signal comes once per object, however many
    // dialogs follow.
    if (!m_mustReload) {
        m_mustReload = true;
        emit si_mustReloadChanged(true);
    }
    readSoundFlags();
}

void ScoreSound::readSoundFlags()
{
    // The same mask as in init(), so a change in the bits outside it raises no signal.
    const int flags = call<EP_SOUND_FLAGS>() & m_soundFlagMask;
    if (flags != m_soundFlags) {
        m_soundFlags = flags;
        emit si_soundFlagsChanged(flags);
    }
}

void ScoreSound::setIcons(const QVector<int> &ids, const QVector<QIcon> &icons)
{
    if (!m_loaded)
        return;
    // Surplus entries of the longer list are ignored: three ids with two icons set two.
    for (int i = 0; i < std::min(ids.size(), icons.size()); ++i)
        call<EP_SET_ICON>(ids[i], &icons[i]);
}

void ScoreSound::on_vltFileChangedQueued(int, VltTune::VltFilePos)
{
    // The module's document playback is never attached here: nothing to reload.
}

} // namespace VltHelper
