/*
 * Loads a sound module at run time and drives it from tests. The library object resolves the table
 * function once, keeps the table pointer and count, and sends its typed calls through that table;
 * records are encoded to bytes on the way in and decoded on the way out. Capture and recorder
 * functions are separate exports, looked up by name. The recorder control keeps raw pointers into
 * the library, so check its ok() before using the other methods.
 */
#include "VltTuneSupport.h"

#include "TestSupport.h"

#include <QSettings>

namespace testing {
namespace marisco {

QString vltTuneModuleDir()
{
    return QStringLiteral(MARISCO_VLTTUNE_DIR);
}

QString vltTuneFakeDir()
{
    return QStringLiteral(MARISCO_VLTTUNE_FAKE_DIR);
}

QString vltTuneNoTableDir()
{
    return QStringLiteral(MARISCO_VLTTUNE_NOTABLE_DIR);
}

VltTuneLibrary::VltTuneLibrary(const QString &folder)
    : m_lib(folder + "/vlttune")
{
    // Each early return leaves m_table null and m_count 0, which ok() reports and entry() turns
    // into an empty slot.
    if (!m_lib.load())
        return;
    auto tableFn = reinterpret_cast<VltTune::TableFn>(m_lib.resolve(VltTune::TABLE_FUNCTION));
    if (!tableFn)
        return;
    // The table belongs to the module and is not copied, so a module that rewrites it in place
    // changes what entry() returns here.
    m_table = tableFn(&m_count);
}

VltTuneLibrary::~VltTuneLibrary()
{
    // The library stays mapped: Qt keeps one handle per file for the whole
    // process, and a test may still hold the module's objects.
}

// Valid numbers run from 0 to m_count - 1; outside them, or without a table, the result is the
// same null as for an empty slot.
VltTune::EntryFn VltTuneLibrary::entry(int n) const
{
    if (!m_table || n < 0 || n >= m_count)
        return nullptr;
    return m_table[n];
}

QFunctionPointer VltTuneLibrary::resolve(const char *name)
{
    return m_lib.resolve(name);
}

int VltTuneLibrary::createVoice(const VltTune::VoiceRecord &rec) const
{
    const QByteArray b = rec.encode();
    return call<VltTune::EP_CREATE_VOICE>(reinterpret_cast<const uchar *>(b.constData()),
                                          b.size());
}

bool VltTuneLibrary::voiceRecord(int handle, VltTune::VoiceRecord *rec) const
{
    // The module reports no length, so it gets a zeroed buffer of full capacity and the decoder
    // finds the record's end itself. Both the answer 0 and a successful decode are needed.
    QByteArray b(VltTune::RECORD_CAPACITY, '\0');
    auto *p = reinterpret_cast<uchar *>(b.data());
    return call<VltTune::EP_GET_VOICE>(handle, p, b.size()) == 0
        && VltTune::VoiceRecord::decode(p, b.size(), rec);
}

// Reads the voice's record, changes two fields and writes it back, so the other fields keep what
// the module reported. Nothing is written when the read fails.
int VltTuneLibrary::setVoiceVolPan(int handle, int volume, int pan) const
{
    VltTune::VoiceRecord r;
    if (!voiceRecord(handle, &r))
        return -1;
    r.volume = quint8(volume);
    r.pan = qint8(pan);
    const QByteArray b = r.encode();
    return call<VltTune::EP_SET_VOICE>(handle, reinterpret_cast<const uchar *>(b.constData()),
                                       b.size());
}

int VltTuneLibrary::loadSounds(int handle) const
{
    return call<VltTune::EP_LOAD_SOUNDS>(handle);
}

int VltTuneLibrary::deleteVoice(int handle) const
{
    return call<VltTune::EP_DELETE_VOICE>(handle);
}

// The records are taken by value because the module writes each new handle into its record; the
// caller's list stays unchanged. Handles come back in the order of the notes.
QVector<qint16> VltTuneLibrary::notesOn(QVector<VltTune::NoteOnRecord> notes) const
{
    if (notes.isEmpty())
        return {};
    call<VltTune::EP_NOTES_ON>(notes.size(), reinterpret_cast<uchar *>(notes.data()),
                               int(sizeof(VltTune::NoteOnRecord)), -1);
    QVector<qint16> handles;
    for (const VltTune::NoteOnRecord &n : notes)
        handles << n.noteHandle;
    return handles;
}

int VltTuneLibrary::notesOff(const QVector<qint16> &handles) const
{
    return call<VltTune::EP_NOTES_OFF>(handles.size(), handles.constData());
}

void clearModuleSettings()
{
    // The module shares this process's Qt, so the path reaches its settings too.
    static const QString store = [] {
        // The static initialiser runs once per process, so later calls reuse the folder. The path
        // has to be set before a QSettings object is made, since existing objects do not follow
        // the change.
        const QString dir = makeTempDir("vlttune-settings");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
        return dir;
    }();
    Q_UNUSED(store);
    QSettings("veltrano-software", "VltTune").clear();
}

VltTune::VoiceRecord melodicVoice(int program, int volume, int pan, int preferredChannel)
{
    VltTune::VoiceRecord r;
    // The 7-bit field wraps while the sound record keeps the full number: 130 gives 2 here and 130
    // in r.sound.program.
    r.program7 = quint8(program & 127);
    r.volume = quint8(volume);
    r.pan = qint8(pan);
    r.setPreferredChannel(preferredChannel);
    r.sound.program = program;
    return r;
}

VltTune::VoiceRecord percussionVoice(int volume, int preferredChannel)
{
    // Starts from program 0 with centred pan, then replaces both program fields, which must agree
    // that this is percussion.
    VltTune::VoiceRecord r = melodicVoice(0, volume, 0, preferredChannel);
    r.program7 = VltTune::PROGRAM7_PERCUSSION;
    r.sound.program = VltTune::PROGRAM_PERCUSSION;
    return r;
}

VltTune::NoteOnRecord noteOn(int voice, int pitch, int velocity, int tuning)
{
    VltTune::NoteOnRecord n;
    n.voice = qint16(voice);
    n.pitch = quint8(pitch);
    n.velocity = qint16(velocity);
    n.tuning = qint16(tuning);
    return n;
}

int VltTuneLibrary::setCapture(const QString &wavePath)
{
    auto fn = reinterpret_cast<VltTune::CaptureFn>(resolve(VltTune::CAPTURE_FUNCTION));
    if (!fn)
        return -1;
    // This named array keeps the UTF-8 bytes alive during the call. An empty path is passed as
    // null, not as an empty string.
    const QByteArray path = wavePath.toUtf8();
    return fn(wavePath.isEmpty() ? nullptr : path.constData());
}

int VltTuneLibrary::setCaptureOrigin(double secondsFromNow)
{
    auto fn = reinterpret_cast<VltTune::CaptureOriginFn>(resolve(VltTune::CAPTURE_ORIGIN_FUNCTION));
    return fn ? fn(secondsFromNow) : -1;
}

} // namespace marisco
} // namespace testing

namespace testing {
namespace marisco {

// The function type is deduced from the member that receives the pointer, so that member's
// declaration must match the export's signature; nothing checks it. A missing export leaves null.
template <typename Fn>
static void resolveInto(VltTuneLibrary &lib, const char *name, Fn &out)
{
    out = reinterpret_cast<Fn>(lib.resolve(name));
}

VltTuneRecorderControl::VltTuneRecorderControl(VltTuneLibrary &lib)
{
    resolveInto(lib, "vltRecorderReset", m_reset);
    resolveInto(lib, "vltRecorderSet", m_set);
    resolveInto(lib, "vltRecorderSetBytes", m_setBytes);
    resolveInto(lib, "vltRecorderLog", m_log);
    resolveInto(lib, "vltRecorderEmitHelp", m_emitHelp);
    resolveInto(lib, "vltRecorderEmitFileChanged", m_emitFileChanged);
}

// The other methods call their pointers without a test, so this must be true first. One missing
// export is enough to make it false.
bool VltTuneRecorderControl::ok() const
{
    return m_reset && m_set && m_setBytes && m_log && m_emitHelp && m_emitFileChanged;
}

void VltTuneRecorderControl::reset()
{
    m_reset();
}

void VltTuneRecorderControl::set(const char *key, int value)
{
    m_set(key, value);
}

void VltTuneRecorderControl::setBytes(const char *key, const QByteArray &bytes)
{
    m_setBytes(key, bytes.constData(), bytes.size());
}

QStringList VltTuneRecorderControl::log() const
{
    const QString text = QString::fromUtf8(m_log());
    // Splitting an empty text would give a list with one empty line, so an empty log is handled
    // apart.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

QStringList VltTuneRecorderControl::calls(int n) const
{
    const QString prefix = QString::number(n);
    QStringList out;
    // The space after the number keeps entry 1 from matching "14 size=..." or "105"; a call logged
    // without arguments is the bare number.
    for (const QString &line : log())
        if (line == prefix || line.startsWith(prefix + ' '))
            out << line;
    return out;
}

void VltTuneRecorderControl::emitHelp(const QString &target)
{
    m_emitHelp(target.toUtf8().constData());
}

void VltTuneRecorderControl::emitFileChanged(int cfn)
{
    m_emitFileChanged(cfn);
}

} // namespace marisco
} // namespace testing
