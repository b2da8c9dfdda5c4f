#pragma once
// The call interface of the sound module "vlttune": the program loads the library at
// run time (QLibrary) and asks one exported function for a table of numbered entry
// points. A slot the module leaves empty (null) answers -1 without a call
// (callEntry). Shared by the module, the bridge (VltHelper::ScoreSound) and the test
// module that records calls.
//
// Records travel as bytes (VltTuneRecords.h); no record carries a raw pointer. Qt
// objects (parent widgets, icons, texts) pass as pointers in the arguments, since
// module and program share one Qt.
#include <QMetaType>
#include <QtGlobal>

#include <cstdint>
#include <type_traits>
#include <utility>

class QIcon;
class QObject;
class QRect;
class QString;
class QWidget;

namespace VltTune {

// Slots 0 .. 186.
constexpr int ENTRY_COUNT = 187;

// The entry points the program calls.
enum EntryPoint : int {
    EP_VERSION = 0,
    EP_MODULE_OBJECT = 1,
    EP_CREATE_VOICE = 14,
    EP_DELETE_VOICE = 15,
    EP_SET_VOICE = 17,
    EP_GET_VOICE = 18,
    EP_NOTES_OFF = 23,
    EP_TEMPLATE_EDITOR = 51,
    EP_SOUND_FLAGS = 63,
    EP_SOUND_FONT_DLG = 67,
    EP_NOTES_ON = 83,
    EP_SETUP_DLG = 85,
    EP_SET_OPTION = 92,
    EP_SET_TEMPO = 97,
    EP_INIT = 105,
    EP_EXIT = 106,
    EP_CHOOSE_SOUND = 108,
    EP_SET_LANGUAGE = 112,
    EP_LOAD_SOUNDS = 119,
    EP_DESCRIBE = 138,
    EP_SET_ICON = 162,
};

// A slot of the table; cast to the entry point's own type (EntryTypeOf) before calling.
using EntryFn = void (*)();

// The exported function that hands out the table; *count receives ENTRY_COUNT.
constexpr const char TABLE_FUNCTION[] = "vltTuneEntryTable";
using TableFn = const EntryFn *(*)(int *count);

// The second exported function: where the module's sound goes. A UTF-8 path makes
// the module render in real time into that WAVE file (44100 Hz, stereo, 16 bit)
// instead of opening an audio driver; null or "" goes back to the driver. The
// current output is closed (a capture file is finished) and the next voice opens
// the new one. Tests and the analysis tool use it; the user's settings never do.
// Returns 0.
constexpr const char CAPTURE_FUNCTION[] = "vltTuneSetCapture";
using CaptureFn = int (*)(const char *wavePathUtf8);

// The third: where the open capture file starts. Its frame 0 becomes the moment
// secondsFromNow from the call (negative: before it), so the file can be laid
// over another recording of the same playing; frames rendered before are
// dropped. Without an open capture nothing happens. Returns 0.
constexpr const char CAPTURE_ORIGIN_FUNCTION[] = "vltTuneSetCaptureOrigin";
using CaptureOriginFn = int (*)(double secondsFromNow);

// Flags of the description entry point.
constexpr int DESCRIBE_OUTPUT_DEVICE = 524288;
constexpr int DESCRIBE_SOUND_TEXTS = 196608;

// Sound-font dialog modes: the start-up offer (shown only when no usable sound
// font is found) and the dialog from the menu (always shown).
constexpr int SOUND_FONT_DLG_OFFER = 128;
constexpr int SOUND_FONT_DLG_ALWAYS = 131;

// Sound flags (entry point 63).
constexpr int SOUND_FLAG_FONT_FOUND = 1;
constexpr int SOUND_FLAG_OUTPUT_OPEN = 2;
constexpr int SOUND_FLAG_FONT_LOADED = 4;

// Signatures, by entry point. Results below 0 mean failure unless stated.
// 0: *version = major << 24 | minor << 16 | patch << 8 | build.
using VersionFn = int (*)(quint32 *version, int *reserved);
// 1: the module's QObject (VltTune::vlttuneObject).
using ModuleObjectFn = QObject *(*)();
// 14: a voice from a voice record of size bytes; the voice handle (int16 range).
using CreateVoiceFn = int (*)(const uchar *voiceRecord, int size);
// 15.
using DeleteVoiceFn = int (*)(int voiceHandle);
// 17: volume and pan of the record applied to the voice.
using SetVoiceFn = int (*)(int voiceHandle, const uchar *voiceRecord, int size);
// 18: the voice's record written into at most capacity bytes; 0.
using GetVoiceFn = int (*)(int voiceHandle, uchar *voiceRecord, int capacity);
// 23: those notes end.
using NotesOffFn = int (*)(int count, const qint16 *noteHandles);
// 51: a new voice-template editor widget.
using TemplateEditorFn = QWidget *(*)(int arg);
// 63: SOUND_FLAG_... bits.
using SoundFlagsFn = int (*)();
// 67: modal sound-font dialog; text and title may be null. 1 when accepted.
using SoundFontDlgFn = int (*)(QWidget *parent, int mode, const QString *text, const QString *title);
// 83: count note-on records of recordSize bytes each; the module writes a note
// handle (or -1) into each record.
using NotesOnFn = int (*)(int count, uchar *records, int recordSize, int reserved);
// 85: modal set-up dialog over the window with that id (0: none). 1 when accepted.
using SetupDlgFn = int (*)(quintptr windowId, int one, int arg);
// 92: option bits: options = (options & ~mask) | (value & mask).
using SetOptionFn = int (*)(int value, int mask);
// 97: tempo of the module's own document playback.
using SetTempoFn = int (*)(double tempo, double tempoFactor);
// 105, 106: start and shut down (counted: the last 106 frees everything).
using InitFn = int (*)();
using ExitFn = int (*)();
// 108: modal sound chooser at rect (screen coordinates) over window; the voice record
// (capacity bytes) holds the sound on entry and the choice on return. 1 when chosen.
using ChooseSoundFn = int (*)(QWidget *window, const QRect *screenRect, int flags, uchar *voiceRecord,
                              int capacity);
// 112.
using SetLanguageFn = int (*)(qint16 languageCode);
// 119: the voice's sounds loaded.
using LoadSoundsFn = int (*)(int voiceHandle);
// 138: a description record (its strings) for a sound record, written into at most
// capacity bytes.
using DescribeFn = int (*)(const uchar *soundRecord, int size, uchar *description, int capacity, int flags);
// 162.
using SetIconFn = int (*)(int id, const QIcon *icon);

// Each entry point's signature: filling or calling a slot names the entry point only,
// and a function of another signature fails to compile.
template <int N>
struct EntryType;
template <> struct EntryType<EP_VERSION> { using type = VersionFn; };
template <> struct EntryType<EP_MODULE_OBJECT> { using type = ModuleObjectFn; };
template <> struct EntryType<EP_CREATE_VOICE> { using type = CreateVoiceFn; };
template <> struct EntryType<EP_DELETE_VOICE> { using type = DeleteVoiceFn; };
template <> struct EntryType<EP_SET_VOICE> { using type = SetVoiceFn; };
template <> struct EntryType<EP_GET_VOICE> { using type = GetVoiceFn; };
template <> struct EntryType<EP_NOTES_OFF> { using type = NotesOffFn; };
template <> struct EntryType<EP_TEMPLATE_EDITOR> { using type = TemplateEditorFn; };
template <> struct EntryType<EP_SOUND_FLAGS> { using type = SoundFlagsFn; };
template <> struct EntryType<EP_SOUND_FONT_DLG> { using type = SoundFontDlgFn; };
template <> struct EntryType<EP_NOTES_ON> { using type = NotesOnFn; };
template <> struct EntryType<EP_SETUP_DLG> { using type = SetupDlgFn; };
template <> struct EntryType<EP_SET_OPTION> { using type = SetOptionFn; };
template <> struct EntryType<EP_SET_TEMPO> { using type = SetTempoFn; };
template <> struct EntryType<EP_INIT> { using type = InitFn; };
template <> struct EntryType<EP_EXIT> { using type = ExitFn; };
template <> struct EntryType<EP_CHOOSE_SOUND> { using type = ChooseSoundFn; };
template <> struct EntryType<EP_SET_LANGUAGE> { using type = SetLanguageFn; };
template <> struct EntryType<EP_LOAD_SOUNDS> { using type = LoadSoundsFn; };
template <> struct EntryType<EP_DESCRIBE> { using type = DescribeFn; };
template <> struct EntryType<EP_SET_ICON> { using type = SetIconFn; };
template <int N>
using EntryTypeOf = typename EntryType<N>::type;

// Puts entry point N into a table.
template <int N>
void putEntry(EntryFn *table, EntryTypeOf<N> fn)
{
    table[N] = reinterpret_cast<EntryFn>(fn);
}

// Calls slot e as entry point N. An empty slot answers R(-1) without a call (for a
// pointer result, the address -1).
template <int N, typename... A>
auto callEntry(EntryFn e, A... args)
{
    using Fn = EntryTypeOf<N>;
    using R = decltype(std::declval<Fn>()(args...));
    if (!e) {
        if constexpr (std::is_pointer_v<R>)
            return reinterpret_cast<R>(intptr_t(-1));
        else
            return static_cast<R>(-1);
    }
    return reinterpret_cast<Fn>(e)(args...);
}

// A place in a score file of the module's own document playback (never used here).
struct VltFilePos
{
    int line = 0;
    int column = 0;
};

} // namespace VltTune

Q_DECLARE_METATYPE(VltTune::VltFilePos)
