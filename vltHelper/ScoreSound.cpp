#include "ScoreSound.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QLibrary>
#include <QWidget>

#include <algorithm>

namespace VltHelper {

namespace {

using namespace VltTune;

// The stub of every slot the module leaves empty; never called through another
// type (the call helper answers in its place).
intptr_t stubEntry()
{
    return -1;
}

// Options set after loading: (value, mask) pairs.
constexpr int OPTION_INIT_FLAG = 33554432;
constexpr int SOUND_SETUP_ONE = 1;

} // namespace

ScoreSound::ScoreSound(const QString &language, QObject *parent)
    : QObject(parent)
    , m_language(language)
    , m_callTable(new CallTable)
{
    // Registered here, by the program, before any module runs: a registration made
    // by the module would point into a library that is unloaded later.
    qRegisterMetaType<VltTune::VltFilePos>("VltTune::VltFilePos");
    clearTable(*m_callTable);
}

ScoreSound::~ScoreSound()
{
    if (m_loaded) {
        if (m_moduleObject)
            m_moduleObject->disconnect(this);
        QCoreApplication::removePostedEvents(this);
        call<ExitFn>(EP_EXIT);
        qDebug() << "unloading DLL";
        m_callTable->library->unload();
        qDebug() << "deleting DLL instance";
        delete m_callTable->library;
        m_callTable->library = nullptr;
    }
    delete m_callTable;
}

VltTune::EntryFn ScoreSound::stub()
{
    return reinterpret_cast<EntryFn>(&stubEntry);
}

void ScoreSound::clearTable(CallTable &table)
{
    table.entries.fill(stub());
}

int ScoreSound::moduleLanguageCode(const QString &language)
{
    static const QHash<QString, int> codes = {{"de", 1}, {"gb", 6}, {"us", 5}, {"fr", 11},
                                              {"nl", 7}, {"fi", 3}, {"pl", 9}};
    return codes.value(language, 10);
}

bool ScoreSound::init(const QStringList &folders, bool initFlag)
{
    m_initFlag = initFlag;
    if (m_loaded)
        return true;
    const int languageCode = moduleLanguageCode(m_language);
    for (const QString &folder : folders) {
        const QString path = folder + "/vlttune";
        qDebug() << "ScoreSound::init, before OpenDll - path:" << path;
        if (OpenDll(*m_callTable, path, languageCode) == 0) {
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
        call<SetOptionFn>(EP_SET_OPTION, OPTION_INIT_FLAG, OPTION_INIT_FLAG);
    call<SetOptionFn>(EP_SET_OPTION, 256, 0);
    call<SetOptionFn>(EP_SET_OPTION, 2560, 0);
    call<SetOptionFn>(EP_SET_OPTION, 4096, 4096);
    m_soundFlags = call<SoundFlagsFn>(EP_SOUND_FLAGS) & m_soundFlagMask;
    call<SetTempoFn>(EP_SET_TEMPO, -1.0, 1.0);
    QObject *object = call<ModuleObjectFn>(EP_MODULE_OBJECT);
    if (object && object != reinterpret_cast<QObject *>(intptr_t(-1))) {
        m_moduleObject = object;
        connect(object, SIGNAL(VltFileChangedQueued(int, VltTune::VltFilePos)), this,
                SLOT(on_vltFileChangedQueued(int, VltTune::VltFilePos)), Qt::QueuedConnection);
        connect(object, SIGNAL(Help(QString)), this, SIGNAL(si_help(QString)));
    }
    return true;
}

int ScoreSound::OpenDll(CallTable &table, const QString &path, int languageCode)
{
    qDebug() << QString("language=%1i").arg(languageCode);
    clearTable(table);
    // The module links what it uses (FluidSynth, Qt): there are no companion
    // libraries to load before it on this platform.
    qDebug() << "OpenDll: no companion libraries to load";

    auto *library = new QLibrary(path);
    TableFn tableFn = nullptr;
    if (library->load())
        tableFn = reinterpret_cast<TableFn>(library->resolve(TABLE_FUNCTION));
    int count = 0;
    const EntryFn *entries = tableFn ? tableFn(&count) : nullptr;
    if (!entries || count <= 0) {
        qWarning() << "OpenDll:" << path << library->errorString();
        library->unload();
        delete library;
        return -1;
    }
    for (int n = 0; n < std::min(count, ENTRY_COUNT); ++n)
        if (entries[n])
            table.entries[size_t(n)] = entries[n];
    table.library = library;

    auto call = [&table](int n) { return table.entries[size_t(n)] == stub() ? EntryFn() : table.entries[size_t(n)]; };
    if (EntryFn e = call(EP_SET_LANGUAGE))
        reinterpret_cast<SetLanguageFn>(e)(qint16(languageCode));
    if (EntryFn e = call(EP_INIT))
        reinterpret_cast<InitFn>(e)();
    return 0;
}

void ScoreSound::setNotLoadedError()
{
    m_lastError = m_loadError.isEmpty() ? tr("Fehler: Die vlttune-Bibliothek wurde nicht geladen.") : m_loadError;
}

QString ScoreSound::version()
{
    if (!m_loaded)
        return QString();
    quint32 v = 0;
    int reserved = 0;
    if (call<VersionFn>(EP_VERSION, &v, &reserved) < 0)
        return QString();
    return QString("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
}

void ScoreSound::deleteVoice(int handle)
{
    if (m_loaded && handle >= 0)
        call<DeleteVoiceFn>(EP_DELETE_VOICE, handle);
}

void ScoreSound::setVoiceVolPan(int handle, int volume, int pan)
{
    if (!m_loaded || handle < 0 || (volume == UNCHANGED && pan == UNCHANGED))
        return;
    QByteArray buf(RECORD_CAPACITY, '\0');
    auto *p = reinterpret_cast<uchar *>(buf.data());
    VoiceRecord rec;
    if (call<GetVoiceFn>(EP_GET_VOICE, handle, p, buf.size()) != 0 || !VoiceRecord::decode(p, buf.size(), &rec))
        return;
    if (volume != UNCHANGED)
        rec.volume = quint8(std::clamp(volume, 0, 127));
    if (pan != UNCHANGED)
        rec.pan = qint8(std::clamp(pan, -64, 63));
    const QByteArray out = rec.encode();
    call<SetVoiceFn>(EP_SET_VOICE, handle, reinterpret_cast<const uchar *>(out.constData()), out.size());
}

void ScoreSound::notesOff(const QVector<int> &noteHandles)
{
    if (!m_loaded || noteHandles.isEmpty())
        return;
    QVector<qint16> handles;
    handles.reserve(noteHandles.size());
    for (int h : noteHandles)
        handles << qint16(h);
    call<NotesOffFn>(EP_NOTES_OFF, handles.size(), handles.constData());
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
        r.noteHandle = -1;
    }
    if (m_loaded && !records.isEmpty())
        call<NotesOnFn>(EP_NOTES_ON, records.size(), reinterpret_cast<uchar *>(records.data()),
                        int(sizeof(NoteOnRecord)), -1);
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
    QWidget *w = call<TemplateEditorFn>(EP_TEMPLATE_EDITOR, arg);
    return w == reinterpret_cast<QWidget *>(intptr_t(-1)) ? nullptr : w;
}

bool ScoreSound::showSoundFontDlg(QWidget *parent, bool flag, const QString &title, const QString &text)
{
    if (!m_loaded) {
        setNotLoadedError();
        return false;
    }
    const int mode = flag ? SOUND_FONT_DLG_ALWAYS : SOUND_FONT_DLG_OFFER;
    call<SoundFontDlgFn>(EP_SOUND_FONT_DLG, parent, mode, text.isEmpty() ? nullptr : &text,
                         title.isEmpty() ? nullptr : &title);
    afterDialog();
    return true;
}

bool ScoreSound::showSoundSetupDlg(QWidget *parent, int arg)
{
    if (!m_loaded) {
        setNotLoadedError();
        return false;
    }
    const quintptr windowId = parent ? quintptr(parent->window()->winId()) : 0;
    call<SetupDlgFn>(EP_SETUP_DLG, windowId, SOUND_SETUP_ONE, std::max(arg, 0));
    afterDialog();
    return true;
}

void ScoreSound::afterDialog()
{
    if (!m_mustReload) {
        m_mustReload = true;
        emit si_mustReloadChanged(true);
    }
    readSoundFlags();
}

void ScoreSound::readSoundFlags()
{
    const int flags = call<SoundFlagsFn>(EP_SOUND_FLAGS) & m_soundFlagMask;
    if (flags != m_soundFlags) {
        m_soundFlags = flags;
        emit si_soundFlagsChanged(flags);
    }
}

void ScoreSound::setIcons(const QVector<int> &ids, const QVector<QIcon> &icons)
{
    if (!m_loaded)
        return;
    for (int i = 0; i < std::min(ids.size(), icons.size()); ++i)
        call<SetIconFn>(EP_SET_ICON, ids[i], &icons[i]);
}

void ScoreSound::on_vltFileChangedQueued(int, VltTune::VltFilePos)
{
    // The module's document playback is never attached here: nothing to reload.
}

} // namespace VltHelper
