// The module's exported functions: the table of numbered entry points and the
// choice of the capture output. Every entry point checks its pointers, counts and
// record sizes before it reads.
#include "VltTuneAbi.h"
#include "VltTuneEngine.h"
#include "VltTuneGmNames.h"
#include "VltTuneObject.h"
#include "VltTuneRecords.h"
#include "VltTuneSetupDlg.h"
#include "VltTuneSoundChooser.h"
#include "VltTuneSoundFontDlg.h"
#include "VltTuneSoundFonts.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QRect>

#include <array>
#include <cstring>

namespace {

using namespace VltTune;

// 1.0.0.1, major in the most significant byte.
constexpr quint32 MODULE_VERSION = (1u << 24) | (0u << 16) | (0u << 8) | 1u;

// Created by the first 105, deleted by the last 106.
vlttuneObject *g_object = nullptr;
// Moves in step with the engine's own start count, because each successful init and exit changes
// both by one.
int g_initCount = 0;

// Dialogs need a widget application; a console program gets -1.
bool haveWidgets()
{
    // With no application object at all the cast receives null and yields null, so that case
    // counts as no widgets too.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// Copies a whole encoded record or nothing: when it doesn't fit, the caller's buffer keeps its old
// bytes. No length is reported, since the record carries its own size.
bool writeRecord(const QByteArray &bytes, uchar *out, int capacity)
{
    if (!out || bytes.size() > capacity)
        return false;
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    return true;
}

int epVersion(quint32 *version, int *reserved)
{
    if (version)
        *version = MODULE_VERSION;
    if (reserved)
        *reserved = 0;
    return 0;
}

// Null before the first init and after the last exit. Ownership stays here, so a caller must not
// delete the object or keep the pointer past the last exit.
QObject *epModuleObject()
{
    return g_object;
}

int epCreateVoice(const uchar *record, int size)
{
    VoiceRecord r;
    if (!VoiceRecord::decode(record, size, &r))
        return -1;
    return Engine::instance().createVoice(r);
}

int epDeleteVoice(int handle)
{
    return Engine::instance().deleteVoice(handle) ? 0 : -1;
}

// Needs a complete, decodable voice record although only its volume and pan are passed on; a
// different program or channel in it changes nothing. The engine clamps both values, so a volume
// byte of 200 ends as 127.
int epSetVoice(int handle, const uchar *record, int size)
{
    VoiceRecord r;
    if (!VoiceRecord::decode(record, size, &r))
        return -1;
    return Engine::instance().setVoiceVolPan(handle, r.volume, r.pan) ? 0 : -1;
}

int epGetVoice(int handle, uchar *record, int capacity)
{
    VoiceRecord r;
    // The lookup runs first, so encode sees a filled record. An unknown handle and a buffer that
    // is too small both give -1.
    if (!Engine::instance().voiceRecord(handle, &r) || !writeRecord(r.encode(), record, capacity))
        return -1;
    return 0;
}

int epNotesOff(int count, const qint16 *noteHandles)
{
    if (count < 1 || !noteHandles)
        return -1;
    Engine::instance().notesOff(noteHandles, count);
    return 0;
}

int epSoundFlags()
{
    return Engine::instance().soundFlags();
}

int epSoundFontDlg(QWidget *parent, int mode, const QString *text, const QString *title)
{
    if (!haveWidgets())
        return -1;
    return SoundFontDlg::run(parent, mode, text ? *text : QString(), title ? *title : QString());
}

int epNotesOn(int count, uchar *records, int recordSize, int)
{
    // The size must match exactly because the buffer is used in place as an array of NoteOnRecord;
    // another stride would misread every record after the first.
    if (count < 1 || !records || recordSize != int(sizeof(NoteOnRecord)))
        return -1;
    // No copy is made: the note handles the engine assigns land in the caller's buffer, which is
    // why it isn't const.
    Engine::instance().notesOn(reinterpret_cast<NoteOnRecord *>(records), count);
    return 0;
}

int epSetupDlg(quintptr windowId, int, int)
{
    if (!haveWidgets())
        return -1;
    return SetupDlg::run(windowId);
}

int epSetOption(int value, int mask)
{
    Engine::instance().setOption(value, mask);
    return 0;
}

int epSetTempo(double, double)
{
    return 0;
}

int epInit()
{
    // The program registers VltTune::VltFilePos itself: a registration made from
    // here would point into this library after it is unloaded.
    if (g_initCount++ == 0)
        g_object = new vlttuneObject;
    // Called on every init, not just the first, since the engine counts its starts itself and
    // epExit calls its exit once per successful call.
    Engine::instance().start();
    return 0;
}

int epExit()
{
    // An unmatched exit stops here. Otherwise the count would fall to -1, the next init would not
    // find 0 and would create no object, and the engine would get an exit without a start.
    if (g_initCount == 0)
        return -1;
    if (--g_initCount == 0) {
        delete g_object;
        // Keeps epModuleObject from handing out a dangling pointer between the last exit and a
        // later init.
        g_object = nullptr;
    }
    Engine::instance().exit();
    return 0;
}

// The record is both input and output: 1 means it was replaced by the choice, 0 that the dialog
// ended without one and the bytes are untouched, -1 an error.
int epChooseSound(QWidget *window, const QRect *screenRect, int, uchar *record, int capacity)
{
    VoiceRecord r;
    if (!haveWidgets() || !VoiceRecord::decode(record, capacity, &r))
        return -1;
    if (SoundChooser::run(window, screenRect ? *screenRect : QRect(), &r) != 1)
        return 0;
    // The new record can be longer than the old one because its strings vary in length. Capacity
    // is therefore the size of the buffer, which may exceed the incoming record; a choice that
    // doesn't fit gives -1 and leaves the old record.
    return writeRecord(r.encode(), record, capacity) ? 1 : -1;
}

int epSetLanguage(qint16 code)
{
    Engine::instance().setLanguage(code);
    return 0;
}

int epLoadSounds(int handle)
{
    return Engine::instance().loadSounds(handle) ? 0 : -1;
}

QString programText(qint32 program)
{
    if (program == PROGRAM_PERCUSSION)
        return GmNames::percussionName();
    // The mask brings the number into 0..127, the range programName has names for. Negative
    // numbers and those above PROGRAM_PERCUSSION fall through to an empty text.
    if (program >= 0 && program < PROGRAM_PERCUSSION)
        return GmNames::programName(program & 127);
    return QString();
}

// Answers in the form of a sound record whose device and sample strings carry display texts. The
// input is fully decoded into s before anything is written, so both pointers may name the same
// buffer.
int epDescribe(const uchar *soundRecord, int size, uchar *description, int capacity, int flags)
{
    SoundRecord s;
    if (!SoundRecord::decode(soundRecord, size, &s))
        return -1;
    SoundRecord d;
    d.program = s.program;
    d.bankWord = s.bankWord;
    Engine &engine = Engine::instance();
    // The output device wins when both flags are set; with neither, only program and bank word are
    // filled.
    if (flags & DESCRIBE_OUTPUT_DEVICE) {
        d.device = engine.outputDeviceName();
    } else if (flags & DESCRIBE_SOUND_TEXTS) {
        d.device = programText(s.program);
        // Names the font a search would find even when none is loaded, so a description never
        // triggers loading.
        const QString font = engine.soundFontFile();
        d.sample = font.isEmpty() ? QCoreApplication::translate("VltTune::Engine", "keine Klangbibliothek")
                                  : QFileInfo(font).fileName();
    }
    return writeRecord(d.encode(), description, capacity) ? 0 : -1;
}

int epSetIcon(int id, const QIcon *icon)
{
    if (!icon)
        return -1;
    Engine::instance().setIcon(id, *icon);
    return 0;
}

using Table = std::array<EntryFn, ENTRY_COUNT>;

// Built once, on the first call, and static, so the returned pointer stays valid until the library
// is unloaded.
const EntryFn *entryTable()
{
    static const Table table = [] {
        // The braces clear every slot, so a number without an entry reads as empty instead of
        // garbage.
        Table t{};
        putEntry<EP_VERSION>(t.data(), &epVersion);
        putEntry<EP_MODULE_OBJECT>(t.data(), &epModuleObject);
        putEntry<EP_CREATE_VOICE>(t.data(), &epCreateVoice);
        putEntry<EP_DELETE_VOICE>(t.data(), &epDeleteVoice);
        putEntry<EP_SET_VOICE>(t.data(), &epSetVoice);
        putEntry<EP_GET_VOICE>(t.data(), &epGetVoice);
        putEntry<EP_NOTES_OFF>(t.data(), &epNotesOff);
        // EP_TEMPLATE_EDITOR stays empty: the staff template editor is not built yet.
        putEntry<EP_SOUND_FLAGS>(t.data(), &epSoundFlags);
        putEntry<EP_SOUND_FONT_DLG>(t.data(), &epSoundFontDlg);
        putEntry<EP_NOTES_ON>(t.data(), &epNotesOn);
        putEntry<EP_SETUP_DLG>(t.data(), &epSetupDlg);
        putEntry<EP_SET_OPTION>(t.data(), &epSetOption);
        putEntry<EP_SET_TEMPO>(t.data(), &epSetTempo);
        putEntry<EP_INIT>(t.data(), &epInit);
        putEntry<EP_EXIT>(t.data(), &epExit);
        putEntry<EP_CHOOSE_SOUND>(t.data(), &epChooseSound);
        putEntry<EP_SET_LANGUAGE>(t.data(), &epSetLanguage);
        putEntry<EP_LOAD_SOUNDS>(t.data(), &epLoadSounds);
        putEntry<EP_DESCRIBE>(t.data(), &epDescribe);
        putEntry<EP_SET_ICON>(t.data(), &epSetIcon);
        return t;
    }();
    return table.data();
}

} // namespace

// The count is optional; it is the bound a caller needs before indexing the table.
extern "C" Q_DECL_EXPORT const VltTune::EntryFn *vltTuneEntryTable(int *count)
{
    if (count)
        *count = VltTune::ENTRY_COUNT;
    return entryTable();
}

// A null path becomes an empty one, which selects the configured audio driver instead of a file.
// The switch closes the current output, and the next voice or test note opens the new one.
extern "C" Q_DECL_EXPORT int vltTuneSetCapture(const char *wavePathUtf8)
{
    VltTune::Engine::instance().setCaptureFile(wavePathUtf8 ? QString::fromUtf8(wavePathUtf8) : QString());
    return 0;
}

extern "C" Q_DECL_EXPORT int vltTuneSetCaptureOrigin(double secondsFromNow)
{
    VltTune::Engine::instance().setCaptureOrigin(secondsFromNow);
    return 0;
}
