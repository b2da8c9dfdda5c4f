// The recording test module: a library named "vlttune" that logs every entry point
// call with its arguments and record bytes, and answers as the test scripts it.
// Tests reach its control functions through QLibrary (VltTuneRecorderControl). Its
// module object is the module's own class, with the same two signals.
#include "VltTuneAbi.h"
#include "VltTuneObject.h"
#include "VltTuneRecords.h"

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstring>
#include <mutex>

namespace {

using namespace VltTune;

// State shared by the entry points and the control functions: what was called, what to answer and
// which handles come next.
struct Recorder
{
    // Not recursive: logLine, value, hasValue and scriptedBytes lock it themselves, so an entry
    // point calls them before it takes the lock.
    std::mutex mutex;
    QStringList log;
    // Scripted numbers by key. A missing key means the entry point's own default, which differs
    // from a scripted 0.
    QHash<QByteArray, int> values;
    QHash<QByteArray, QByteArray> bytes;
    int nextVoice = 1;
    int nextNote = 1000;
    vlttuneObject *object = nullptr;
    // Owns the bytes that vltRecorderLog hands out, so its pointer outlives the call.
    QByteArray logText;
};

Recorder &rec()
{
    static Recorder r;
    return r;
}

void logLine(const QString &line)
{
    std::lock_guard<std::mutex> lock(rec().mutex);
    rec().log << line;
}

int value(const char *key, int fallback)
{
    std::lock_guard<std::mutex> lock(rec().mutex);
    return rec().values.value(key, fallback);
}

// Tells a scripted answer from an unscripted one where no fallback number could, as any number may
// be scripted.
bool hasValue(const char *key)
{
    std::lock_guard<std::mutex> lock(rec().mutex);
    return rec().values.contains(key);
}

QByteArray scriptedBytes(const char *key)
{
    std::lock_guard<std::mutex> lock(rec().mutex);
    return rec().bytes.value(key);
}

// A null pointer and a length of 0 or less both log as "null".
QString hex(const uchar *p, int n)
{
    return p && n > 0 ? QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(p), n).toHex()) : QString("null");
}

// The quotes keep an empty string, logged as "", apart from a null pointer.
QString text(const QString *s)
{
    return s ? "\"" + *s + "\"" : QString("null");
}

QString widgetName(const QWidget *w)
{
    return w ? w->objectName() : QString("null");
}

// Record bytes as the decoder sees them: a voice record up to its sound record's end.
int voiceRecordSize(const uchar *p, int available)
{
    VoiceRecord r;
    // Encoding the decoded record again gives its true length, so the unused tail of a large
    // buffer stays out of the log. Bytes that do not decode are logged as they are, at most 64: a
    // capacity of 20 gives 20, one of 4096 gives 64.
    return VoiceRecord::decode(p, available, &r) ? int(r.encode().size()) : std::min(available, 64);
}

// Copies the whole scripted record or nothing. Unscripted bytes, a null buffer and a record longer
// than the capacity all answer -1 and leave the buffer as it was.
int copyScripted(const char *key, uchar *out, int capacity)
{
    const QByteArray b = scriptedBytes(key);
    if (b.isEmpty() || !out || b.size() > capacity)
        return -1;
    std::memcpy(out, b.constData(), size_t(b.size()));
    return 0;
}

int epVersion(quint32 *version, int *)
{
    logLine("0");
    if (version)
        *version = quint32(value("version", 0x01020304));
    return 0;
}

// Answers with an object, null or the pointer value -1, as "object" says. The object is made on
// first demand and stays the same one until epExit, so signal connections hold between calls.
QObject *epModuleObject()
{
    logLine("1");
    const int kind = value("object", 1);
    if (kind == -1)
        return reinterpret_cast<QObject *>(intptr_t(-1));
    if (kind == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(rec().mutex);
    if (!rec().object)
        rec().object = new vlttuneObject;
    return rec().object;
}

int epCreateVoice(const uchar *r, int size)
{
    logLine(QString("14 size=%1 rec=%2").arg(size).arg(hex(r, size)));
    // A scripted result wins over the voice limit and uses up no handle.
    if (hasValue("result.14"))
        return value("result.14", -1);
    // "voices.14" = n: the first n voices are made, every later one fails.
    const int limit = value("voices.14", -1);
    std::lock_guard<std::mutex> lock(rec().mutex);
    // Handles start at 1, so with "voices.14" = 2 the calls give 1 and 2, and the third finds
    // nextVoice at 3 and fails. A limit of 0 fails the first call; a negative one means no limit.
    if (limit >= 0 && rec().nextVoice > limit)
        return -1;
    return rec().nextVoice++;
}

// nextVoice is not lowered, so the limit in epCreateVoice counts creations since the last reset,
// not voices still in use.
int epDeleteVoice(int h)
{
    logLine(QString("15 h=%1").arg(h));
    return value("result.15", 0);
}

// The record is logged but not stored: epGetVoice goes on answering with "bytes.18", whatever was
// set here.
int epSetVoice(int h, const uchar *r, int size)
{
    logLine(QString("17 h=%1 size=%2 rec=%3").arg(h).arg(size).arg(hex(r, size)));
    return value("result.17", 0);
}

int epGetVoice(int h, uchar *r, int capacity)
{
    logLine(QString("18 h=%1 cap=%2").arg(h).arg(capacity));
    // With a scripted result the caller's buffer is not written, even when that result is 0.
    if (hasValue("result.18"))
        return value("result.18", -1);
    return copyScripted("bytes.18", r, capacity);
}

int epNotesOff(int count, const qint16 *handles)
{
    QStringList hs;
    // A null handle pointer logs the count with an empty list.
    for (int i = 0; handles && i < count; ++i)
        hs << QString::number(handles[i]);
    logLine(QString("23 n=%1 handles=%2").arg(count).arg(hs.join(',')));
    return 0;
}

QWidget *epTemplateEditor(int arg)
{
    logLine(QString("51 arg=%1").arg(arg));
    // The widget has no parent and the module keeps no pointer to it, so the caller has to delete
    // it.
    return new QWidget;
}

int epSoundFlags()
{
    logLine("63");
    return value("result.63", 0);
}

int epSoundFontDlg(QWidget *parent, int mode, const QString *t, const QString *title)
{
    logLine(QString("67 parent=%1 mode=%2 text=%3 title=%4").arg(widgetName(parent)).arg(mode).arg(text(t), text(title)));
    return value("result.67", 1);
}

int epNotesOn(int count, uchar *records, int recordSize, int reserved)
{
    // Bounds how much memory the log reads: a count or size that is not positive, or 1000 notes
    // and more, logs "null" for the records. The line is written before the handles are filled in,
    // so it shows the records as they came.
    const int bytes = (count > 0 && recordSize > 0 && count < 1000) ? count * recordSize : 0;
    logLine(QString("83 n=%1 size=%2 x=%3 recs=%4").arg(count).arg(recordSize).arg(reserved).arg(hex(records, bytes)));
    if (!records || recordSize != int(sizeof(NoteOnRecord)))
        return -1;
    std::lock_guard<std::mutex> lock(rec().mutex);
    for (int i = 0; i < count; ++i) {
        auto *r = reinterpret_cast<NoteOnRecord *>(records + i * recordSize);
        // Handles run on across calls: three notes after a reset get 1000, 1001 and 1002, and the
        // next call starts at 1003.
        r->noteHandle = qint16(rec().nextNote++);
    }
    return 0;
}

int epSetupDlg(quintptr windowId, int one, int arg)
{
    // A window id differs from run to run, so only its presence is logged and tests can compare
    // whole lines.
    logLine(QString("85 wid=%1 one=%2 arg=%3").arg(windowId ? "set" : "0").arg(one).arg(arg));
    return value("result.85", 1);
}

int epSetOption(int v, int mask)
{
    logLine(QString("92 v=%1 m=%2").arg(v).arg(mask));
    return 0;
}

int epSetTempo(double tempo, double factor)
{
    logLine(QString("97 %1 %2").arg(tempo).arg(factor));
    return 0;
}

int epInit()
{
    logLine("105");
    return 0;
}

int epExit()
{
    logLine("106");
    // The object's code lives in this library, which the program may unload next.
    std::lock_guard<std::mutex> lock(rec().mutex);
    delete rec().object;
    // With null here a second exit deletes nothing, the emit functions send nothing, and the next
    // call of entry 1 makes a new object.
    rec().object = nullptr;
    return 0;
}

int epChooseSound(QWidget *window, const QRect *r, int flags, uchar *record, int capacity)
{
    const QString rect = r ? QString("%1,%2,%3,%4").arg(r->x()).arg(r->y()).arg(r->width()).arg(r->height())
                           : QString("null");
    // Logged before the answer is copied in, since record is both input and output and the line
    // must show what the caller passed.
    logLine(QString("108 window=%1 rect=%2 flags=%3 cap=%4 rec=%5")
                .arg(widgetName(window), rect)
                .arg(flags)
                .arg(capacity)
                .arg(hex(record, voiceRecordSize(record, capacity))));
    const int result = value("result.108", 0);
    // A positive result promises a chosen sound in record, so it turns into -1 when "bytes.108" is
    // unscripted or does not fit. With 0 or a negative result the record is left alone.
    if (result > 0 && copyScripted("bytes.108", record, capacity) < 0)
        return -1;
    return result;
}

int epSetLanguage(qint16 code)
{
    logLine(QString("112 lang=%1").arg(code));
    return 0;
}

int epLoadSounds(int h)
{
    logLine(QString("119 h=%1").arg(h));
    return value("result.119", 0);
}

int epDescribe(const uchar *r, int size, uchar *description, int capacity, int flags)
{
    // The description record as it came: a sound record up to its size field.
    SoundRecord empty;
    // Logs the caller's description only up to its encoded length; one that does not decode gives
    // 0 and so "null".
    const int outSize = SoundRecord::decode(description, capacity, &empty) ? int(empty.encode().size()) : 0;
    logLine(QString("138 flags=%1 size=%2 cap=%3 rec=%4 out=%5")
                .arg(flags)
                .arg(size)
                .arg(capacity)
                .arg(hex(r, size), hex(description, outSize)));
    // The flags choose the script, so device and text answers can be set side by side; without
    // bytes for the chosen key the answer is -1.
    return copyScripted(flags == DESCRIBE_OUTPUT_DEVICE ? "bytes.138.device" : "bytes.138.texts", description,
                        capacity);
}

int epSetIcon(int id, const QIcon *icon)
{
    logLine(QString("162 id=%1 icon=%2").arg(id).arg(icon && !icon->isNull() ? "set" : "null"));
    return 0;
}

using Table = std::array<EntryFn, ENTRY_COUNT>;

} // namespace

// The table as scripted now: "empty.N" = 1 leaves slot N empty.
extern "C" Q_DECL_EXPORT const EntryFn *vltTuneEntryTable(int *count)
{
    // Static, so the returned pointer stays valid. Every call rebuilds the same array, and a table
    // fetched earlier changes with it.
    static Table t;
    // Slots that are not filled below stay null, so calls to them find no entry point.
    t = Table{};
    putEntry<EP_VERSION>(t.data(), &epVersion);
    putEntry<EP_MODULE_OBJECT>(t.data(), &epModuleObject);
    putEntry<EP_CREATE_VOICE>(t.data(), &epCreateVoice);
    putEntry<EP_DELETE_VOICE>(t.data(), &epDeleteVoice);
    putEntry<EP_SET_VOICE>(t.data(), &epSetVoice);
    putEntry<EP_GET_VOICE>(t.data(), &epGetVoice);
    putEntry<EP_NOTES_OFF>(t.data(), &epNotesOff);
    putEntry<EP_TEMPLATE_EDITOR>(t.data(), &epTemplateEditor);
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
    // Runs after the slots are filled, or putEntry would undo it. A script such as "empty.14" = 1
    // therefore takes effect only when the table is asked for again.
    for (int n = 0; n < ENTRY_COUNT; ++n)
        if (value(QByteArray("empty." + QByteArray::number(n)).constData(), 0))
            t[size_t(n)] = nullptr;
    if (count)
        *count = ENTRY_COUNT;
    return t.data();
}

// Control of the recorder, for the tests.
extern "C" Q_DECL_EXPORT void vltRecorderReset()
{
    // The module object is left out on purpose of the reset: it lives on with its connections
    // until epExit. Handle numbers start again, so tests can expect fixed values.
    std::lock_guard<std::mutex> lock(rec().mutex);
    rec().log.clear();
    rec().values.clear();
    rec().bytes.clear();
    rec().nextVoice = 1;
    rec().nextNote = 1000;
}

extern "C" Q_DECL_EXPORT void vltRecorderSet(const char *key, int v)
{
    std::lock_guard<std::mutex> lock(rec().mutex);
    // The key is copied into a QByteArray, so the caller's string may go away; setting the same
    // key again replaces its value.
    rec().values.insert(key, v);
}

extern "C" Q_DECL_EXPORT void vltRecorderSetBytes(const char *key, const char *data, int size)
{
    std::lock_guard<std::mutex> lock(rec().mutex);
    // Copies size bytes, zero bytes included. Setting an empty array has the same effect in
    // copyScripted as setting none.
    rec().bytes.insert(key, QByteArray(data, size));
}

// The log since the last reset, one call per line; valid until the next call.
extern "C" Q_DECL_EXPORT const char *vltRecorderLog()
{
    std::lock_guard<std::mutex> lock(rec().mutex);
    rec().logText = rec().log.join('\n').toUtf8();
    return rec().logText.constData();
}

extern "C" Q_DECL_EXPORT void vltRecorderEmitHelp(const char *target)
{
    // Without an object, before the first call of entry 1 or after epExit, nothing is sent. The
    // mutex is not held during the signal, so a directly connected slot may call entry points,
    // which lock it.
    if (rec().object)
        emit rec().object->Help(QString::fromUtf8(target));
}

extern "C" Q_DECL_EXPORT void vltRecorderEmitFileChanged(int cfn)
{
    // The position sent along is fixed at 3 and 4; only cfn comes from the test.
    if (rec().object)
        emit rec().object->VltFileChangedQueued(cfn, VltTune::VltFilePos{3, 4});
}
