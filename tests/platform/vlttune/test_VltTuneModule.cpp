// The sound module loaded as the program loads it (QLibrary, one exported table):
// its entry points, voices on MIDI channels, records read back, sizes and handles
// refused, the sound-font search, the dialogs, and what it plays into the capture
// file with the system's General MIDI font.
#include "AudioCheck.h"
#include "SoundTestSupport.h"
#include "TestSupport.h"
#include "VltTuneSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaMethod>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>

using namespace testing::marisco;
using namespace VltTune;

namespace {

// GoogleTest appends the returned text to the test's name, so within one table each name must be
// unique and hold only letters, digits and underscores.
const auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Case tables print as their names.
template <typename Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    // The return type names c.name, so the template drops out for types without such a member. The
    // comma expression then yields the stream itself.
    return os << c.name;
}

// One library instance serves all the tests here. What a test leaves in the module stays for the
// next one, which is why the fixture puts capture and settings back around each test.
VltTuneLibrary &module()
{
    // Loaded on the first call, so a library that cannot be loaded shows up as a failed check in
    // SetUp.
    static VltTuneLibrary lib;
    return lib;
}

// The data folders that tests start with and return to after they have pointed XDG_DATA_DIRS
// elsewhere.
const QString SYSTEM_DATA_DIRS = "/usr/local/share:/usr/share";

// Besides finding the font, this puts XDG_DATA_DIRS back to the system folders. Call it before
// hideSoundFonts() or before setting own folders, since a later call undoes them. An empty result
// means the font is not installed, and callers then skip.
QString systemFont()
{
    qputenv("XDG_DATA_DIRS", SYSTEM_DATA_DIRS.toUtf8());
    return QFileInfo("/usr/share/sounds/sf2/FluidR3_GM.sf2").exists() ? "/usr/share/sounds/sf2/FluidR3_GM.sf2"
                                                                       : QString();
}

// Runs body on the modal dialog the entry point opens, then closes it with accept
// or reject; the entry point's result is returned.
int withDialog(const std::function<int()> &open, const std::function<void(QDialog *)> &body, bool accept,
               QString *seenClass = nullptr)
{
    // A modal dialog holds the caller inside open() until it is closed, so the work on it is done
    // from a timer that fires in the dialog's own event loop.
    bool seen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Ticks before the dialog is up, or after it was handled, do nothing.
        if (!dlg || seen)
            return;
        // Set before body runs, so that a tick arriving while body processes events cannot enter
        // it a second time.
        seen = true;
        // Despite the parameter's name, this is the dialog's object name.
        if (seenClass)
            *seenClass = dlg->objectName();
        // A failed ASSERT in body leaves only body; the dialog is still closed below, so the test
        // cannot hang on it.
        body(dlg);
        accept ? dlg->accept() : dlg->reject();
    });
    timer.start();
    // When the entry point shows no dialog it returns at once, and the timer never gets to run
    // body.
    const int result = open();
    timer.stop();
    // Empty text tells the caller that no dialog came up, and no name from an earlier call is left
    // in the string.
    if (!seen && seenClass)
        seenClass->clear();
    return result;
}

// Gives each test a started module with cleared settings, a folder of its own and a capture file
// in place of the audio driver. The order in SetUp matters: settings and data folders must stand
// before the start that reads them. Derived fixtures add case tables or keep the module running
// over a suite.
class VltTuneModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module().ok()) << module().errorString().toStdString();
        clearModuleSettings();
        qputenv("XDG_DATA_DIRS", SYSTEM_DATA_DIRS.toUtf8());
        m_dir = makeTempDir("vlttune-module");
        // The output is not opened here but with the first voice, so a test may still name another
        // capture file before it creates one.
        module().setCapture(m_dir + "/capture.wav");
        ASSERT_EQ(module().call<EP_INIT>(), 0);
    }

    // Exits once for the start in SetUp. A test that changes the count of starts must bring it
    // back to one before it ends.
    void TearDown() override
    {
        module().call<EP_EXIT>();
        module().setCapture(QString());
        qputenv("XDG_DATA_DIRS", SYSTEM_DATA_DIRS.toUtf8());
    }

    // Starts the module again, so that it reads its settings anew.
    void restart()
    {
        // Starts are counted, so this reloads the settings only when the fixture's start is the
        // only one. In a suite that holds a start of its own, the module would just keep running.
        module().call<EP_EXIT>();
        ASSERT_EQ(module().call<EP_INIT>(), 0);
    }

    // An empty folder as the only data folder: no system sound font is found.
    void hideSoundFonts()
    {
        // Lasts until the next SetUp, TearDown or call of systemFont().
        const QString empty = makeTempDir("vlttune-nofonts");
        qputenv("XDG_DATA_DIRS", empty.toUtf8());
    }

    // The two texts of entry point 138 for a sound record.
    QStringList describe(const SoundRecord &s, int flags, int capacity = RECORD_CAPACITY)
    {
        // The answer comes back as a whole sound record whose device and sample fields carry the
        // two texts.
        const QByteArray in = s.encode();
        QByteArray out(capacity, '\0');
        const int r = module().call<EP_DESCRIBE>(reinterpret_cast<const uchar *>(in.constData()),
                                                 in.size(), reinterpret_cast<uchar *>(out.data()), capacity, flags);
        SoundRecord d;
        // A refused call or an unreadable answer gives an empty list. Callers read it with
        // value(), which then yields an empty text instead of going out of range.
        if (r != 0 || !SoundRecord::decode(reinterpret_cast<const uchar *>(out.constData()), out.size(), &d))
            return {};
        // For the sound texts, index 0 is the sound's name and index 1 the font's file name. For
        // the output device, index 0 is the output's name.
        return {d.device, d.sample};
    }

    // New for each test, so capture files, linked fonts and missing paths of different tests never
    // meet.
    QString m_dir;
};

TEST_F(VltTuneModule, TableHoldsTheEntryPointsWithTheEditorSlotEmpty)
{
    for (int n : {EP_VERSION, EP_MODULE_OBJECT, EP_CREATE_VOICE, EP_DELETE_VOICE, EP_SET_VOICE, EP_GET_VOICE,
                  EP_NOTES_OFF, EP_SOUND_FLAGS, EP_SOUND_FONT_DLG, EP_NOTES_ON, EP_SETUP_DLG, EP_SET_OPTION,
                  EP_SET_TEMPO, EP_INIT, EP_EXIT, EP_CHOOSE_SOUND, EP_SET_LANGUAGE, EP_LOAD_SOUNDS, EP_DESCRIBE,
                  EP_SET_ICON})
        EXPECT_NE(module().entry(n), nullptr) << n;
    // Callers have to check this slot for null before they use it.
    EXPECT_EQ(module().entry(EP_TEMPLATE_EDITOR), nullptr);
    EXPECT_EQ(module().entry(2), nullptr);
    EXPECT_EQ(module().entry(ENTRY_COUNT - 1), nullptr);
    EXPECT_EQ(module().entry(ENTRY_COUNT), nullptr); // beyond the count the table gave

    quint32 version = 0;
    int reserved = -1;
    EXPECT_EQ(module().call<EP_VERSION>(&version, &reserved), 0);
    // The top byte is the major number: 0x01000000 up to 0x01FFFFFF pass, whatever the lower bytes
    // say.
    EXPECT_EQ(version >> 24, 1u);
    EXPECT_EQ(module().call<EP_SET_OPTION>(256, 0), 0);
    EXPECT_EQ(module().call<EP_SET_TEMPO>(-1.0, 1.0), 0);
    EXPECT_EQ(module().call<EP_SET_LANGUAGE>(qint16(1)), 0);
}

// The count of starts runs through the test as 1 from SetUp, 2, 1, then 0, where the object is
// gone. The exit at 0 is refused and leaves the count usable for the start that follows.
TEST_F(VltTuneModule, ModuleObjectHasItsTwoSignalsAndLivesWhileStarted)
{
    QObject *o = module().call<EP_MODULE_OBJECT>();
    ASSERT_NE(o, nullptr);
    const QMetaObject *mo = o->metaObject();
    EXPECT_EQ(QString(mo->className()), "VltTune::vlttuneObject");
    // Signals are looked up by their signature as text, so the namespace of the argument type is
    // part of what is checked. A missing signal would give -1.
    EXPECT_GE(mo->indexOfSignal("VltFileChangedQueued(int,VltTune::VltFilePos)"), 0);
    EXPECT_GE(mo->indexOfSignal("Help(QString)"), 0);

    // A second start is counted: the object stays until the last exit.
    module().call<EP_INIT>();
    module().call<EP_EXIT>();
    EXPECT_EQ(module().call<EP_MODULE_OBJECT>(), o);
    module().call<EP_EXIT>();
    EXPECT_EQ(module().call<EP_MODULE_OBJECT>(), nullptr);
    EXPECT_EQ(module().call<EP_EXIT>(), -1); // more exits than starts
    // Gives TearDown a start to end.
    module().call<EP_INIT>();
}

// ---- voices and channels

TEST_F(VltTuneModule, VoicesTakeChannelsAndLeaveTenToPercussion)
{
    // Fifteen melodic voices take channels 1 to 9 and 11 to 16, each a different one, and leave 10
    // free although nobody has asked for it yet.
    QVector<int> handles;
    QVector<int> channels;
    for (int i = 0; i < 15; ++i) {
        const int h = module().createVoice(melodicVoice(i));
        ASSERT_GE(h, 0) << i;
        VoiceRecord r;
        ASSERT_TRUE(module().voiceRecord(h, &r));
        handles << h;
        channels << r.moduleChannel;
    }
    EXPECT_FALSE(channels.contains(10));
    // A set drops duplicates, so fifteen entries mean that no channel was given twice.
    EXPECT_EQ(QSet<int>(channels.begin(), channels.end()).size(), 15);

    const int drums = module().createVoice(percussionVoice());
    VoiceRecord r;
    ASSERT_TRUE(module().voiceRecord(drums, &r));
    EXPECT_EQ(r.moduleChannel, 10);

    // All sixteen channels taken: a negative handle.
    EXPECT_LT(module().createVoice(melodicVoice(0)), 0);

    // A freed channel is used again, the handle is new.
    ASSERT_EQ(module().deleteVoice(handles[3]), 0);
    // The freed channel is the only one left of sixteen, so the new voice has to get it. The
    // handle must differ, or a caller still holding the old one would reach the wrong voice.
    const int again = module().createVoice(melodicVoice(0));
    ASSERT_GE(again, 0);
    EXPECT_FALSE(handles.contains(again));
    ASSERT_TRUE(module().voiceRecord(again, &r));
    EXPECT_EQ(r.moduleChannel, channels[3]);
}

// One request for a channel and the channel the module should give, counted from 1; 0 as preferred
// means no wish.
struct ChannelCase
{
    const char *name;
    bool percussion;
    int preferred;
    int takenBefore; // a voice that holds this preferred channel first, or 0
    int expected;
};

class VltTuneModuleChannels : public VltTuneModule, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P(VltTuneModuleChannels, PreferredChannelWhenFree)
{
    const ChannelCase &c = GetParam();
    // The first voice occupies the channel, so that the request below has to be settled some other
    // way.
    if (c.takenBefore) {
        ASSERT_GE(module().createVoice(melodicVoice(0, 100, 0, c.takenBefore)), 0);
    }
    const int h = module().createVoice(c.percussion ? percussionVoice(100, c.preferred)
                                                    : melodicVoice(0, 100, 0, c.preferred));
    VoiceRecord r;
    ASSERT_TRUE(module().voiceRecord(h, &r));
    EXPECT_EQ(r.moduleChannel, c.expected);
    // With channel 5 taken, the voice plays on 1 while its record still says 5. The given channel
    // is kept in a field of its own.
    EXPECT_EQ(r.preferredChannel(), c.preferred); // the record keeps what was asked
}

// A wish outranks the percussion rule: a melodic voice may take 10 and a percussion voice 3.
// Without a wish, or when the wished channel is taken, the melodic cases get 1; percussion without
// a wish gets 10 and falls back to 1 when that is taken.
INSTANTIATE_TEST_SUITE_P(Cases, VltTuneModuleChannels,
                         ::testing::Values(ChannelCase{"melodicNone", false, 0, 0, 1},
                                           ChannelCase{"melodicFive", false, 5, 0, 5},
                                           ChannelCase{"melodicOnTen", false, 10, 0, 10},
                                           ChannelCase{"melodicFiveTaken", false, 5, 5, 1},
                                           ChannelCase{"percussionNone", true, 0, 0, 10},
                                           ChannelCase{"percussionThree", true, 3, 0, 3},
                                           ChannelCase{"percussionTenTaken", true, 10, 10, 1}),
                         caseName);

// Writes a voice with every text filled, reads it back, then changes it through the narrower entry
// point and checks which fields moved.
TEST_F(VltTuneModule, VoiceRecordReadsBackWithVolumeAndPanClamped)
{
    VoiceRecord in = melodicVoice(40, 90, -20, 4);
    in.sound.device = "dev";
    in.sound.sample = "smp";
    in.sound.genericSound = "Violine";
    const int h = module().createVoice(in);
    ASSERT_GE(h, 0);
    VoiceRecord out;
    ASSERT_TRUE(module().voiceRecord(h, &out));
    EXPECT_EQ(out.moduleChannel, 4);
    // The module fills in this field, so it is put back to the input's value and the comparison
    // covers everything else.
    out.moduleChannel = 0;
    EXPECT_EQ(out, in);

    // Entry point 17 applies volume and pan only, each clamped to its range.
    VoiceRecord change = out;
    // Volume 200 becomes 127 and pan -100 becomes -64, while the new program 12 is passed over and
    // 40 stays. Changing the program takes a new voice.
    change.volume = 200;
    change.pan = -100;
    change.program7 = 12;
    const QByteArray b = change.encode();
    EXPECT_EQ(module().call<EP_SET_VOICE>(h, reinterpret_cast<const uchar *>(b.constData()), b.size()),
              0);
    ASSERT_TRUE(module().voiceRecord(h, &out));
    EXPECT_EQ(out.volume, 127);
    EXPECT_EQ(out.pan, -64);
    EXPECT_EQ(out.program7, 40);
}

// ---- bad input

TEST_F(VltTuneModule, RecordsOfAWrongSizeAreRefused)
{
    // The pointer below looks into this array, so the array must stay alive and unchanged for as
    // long as it is used.
    const QByteArray good = melodicVoice(0).encode();
    const auto *p = reinterpret_cast<const uchar *>(good.constData());
    EXPECT_LT(module().call<EP_CREATE_VOICE>(p, good.size() - 1), 0);
    EXPECT_LT(module().call<EP_CREATE_VOICE>(p, 0), 0);
    EXPECT_LT(module().call<EP_CREATE_VOICE>(static_cast<const uchar *>(nullptr), 39), 0);
    // The record's total length stays right here, so only a check of the length inside it can
    // refuse it.
    QByteArray lying = good;
    lying[11] = char(200); // the sound record claims 200 bytes
    EXPECT_LT(module().call<EP_CREATE_VOICE>(reinterpret_cast<const uchar *>(lying.constData()),
                                             lying.size()),
              0);

    const int h = module().createVoice(melodicVoice(0));
    ASSERT_GE(h, 0);
    EXPECT_LT(module().call<EP_SET_VOICE>(h, p, 20), 0);
    QByteArray small(38, '\0');
    EXPECT_LT(module().call<EP_GET_VOICE>(h, reinterpret_cast<uchar *>(small.data()), small.size()), 0);
    // The call must compare the capacity before it copies; a partly filled buffer would fail here
    // as much as an overrun.
    EXPECT_EQ(small, QByteArray(38, '\0')); // nothing written past the capacity

    QByteArray descr(10, '\0');
    const QByteArray sound = SoundRecord().encode();
    // First the length of the input is wrong, then the input is whole and the output buffer of 10
    // bytes is too small.
    EXPECT_LT(module().call<EP_DESCRIBE>(reinterpret_cast<const uchar *>(sound.constData()), 27,
                                         reinterpret_cast<uchar *>(descr.data()), RECORD_CAPACITY,
                                         DESCRIBE_SOUND_TEXTS),
              0);
    EXPECT_LT(module().call<EP_DESCRIBE>(reinterpret_cast<const uchar *>(sound.constData()),
                                         sound.size(), reinterpret_cast<uchar *>(descr.data()), descr.size(),
                                         DESCRIBE_SOUND_TEXTS),
              0);
}

TEST_F(VltTuneModule, UnknownHandlesAndCountsBelowOneAreIgnored)
{
    const int h = module().createVoice(melodicVoice(0));
    ASSERT_GE(h, 0);
    // The value a failed creation may return, a handle not given out yet, and one beyond the range
    // of 16 bits.
    for (int bad : {-1, h + 1, 40000}) {
        EXPECT_LT(module().deleteVoice(bad), 0);
        EXPECT_LT(module().loadSounds(bad), 0);
        VoiceRecord r;
        EXPECT_FALSE(module().voiceRecord(bad, &r));
        EXPECT_LT(module().setVoiceVolPan(bad, 10, 0), 0);
    }

    // The record itself is playable, so each refusal comes from the arguments: a count of 0, a
    // negative count, and a record size of 11 instead of 12.
    NoteOnRecord n = noteOn(h, 60);
    EXPECT_LT(module().call<EP_NOTES_ON>(0, reinterpret_cast<uchar *>(&n), 12, -1), 0);
    EXPECT_LT(module().call<EP_NOTES_ON>(-5, reinterpret_cast<uchar *>(&n), 12, -1), 0);
    EXPECT_LT(module().call<EP_NOTES_ON>(1, reinterpret_cast<uchar *>(&n), 11, -1), 0);
    // A refused call leaves the caller's record alone, so the handle still reads as no note.
    EXPECT_EQ(n.noteHandle, -1);
    const qint16 off = 5;
    EXPECT_LT(module().call<EP_NOTES_OFF>(0, &off), 0);
    EXPECT_LT(module().call<EP_NOTES_OFF>(1, static_cast<const qint16 *>(nullptr)), 0);

    // Garbage and stale note handles end nothing and break nothing.
    EXPECT_EQ(module().notesOff({-1, 0, 32767, -32768, 12345}), 0);
    EXPECT_EQ(module().deleteVoice(h), 0);
    // The first deletion made the handle unknown, so a second one fails like any other bad handle.
    EXPECT_LT(module().deleteVoice(h), 0);
}

// A note differing from a playable one in at most one respect, and whether it should get a handle.
struct NoteCase
{
    const char *name;
    int voiceOffset; // added to a real voice handle
    int pitch;
    int velocity;
    int status;
    bool sounds;
};

class VltTuneModuleNotes : public VltTuneModule, public ::testing::WithParamInterface<NoteCase>
{
};

TEST_P(VltTuneModuleNotes, NoteHandleOnlyForAPlayableNote)
{
    const NoteCase &c = GetParam();
    const int h = module().createVoice(melodicVoice(0));
    // An offset of 7 gives a handle that no voice has; 0 keeps the real one.
    NoteOnRecord n = noteOn(h + c.voiceOffset, c.pitch, c.velocity);
    // In MIDI, 144 is the note-on status and 128 the note-off status.
    n.status = quint8(c.status);
    const QVector<qint16> handles = module().notesOn({n});
    // The answer has one entry for each note asked, refused notes included, so callers can match
    // them by position.
    ASSERT_EQ(handles.size(), 1);
    // Zero counts as a valid handle; only negative values mean that nothing plays.
    EXPECT_EQ(handles[0] >= 0, c.sounds);
    module().notesOff(handles);
}

// Velocity is forgiven above its range, pitch is not: velocity 300 sounds, pitch 128 is refused
// because MIDI keys end at 127. Velocity 0 means the end of a note in MIDI, so it starts none.
INSTANTIATE_TEST_SUITE_P(Cases, VltTuneModuleNotes,
                         ::testing::Values(NoteCase{"plain", 0, 60, 80, 144, true},
                                           NoteCase{"loudest", 0, 127, 127, 144, true},
                                           NoteCase{"velocityAbove127", 0, 60, 300, 144, true},
                                           NoteCase{"pitch128", 0, 128, 80, 144, false},
                                           NoteCase{"velocity0", 0, 60, 0, 144, false},
                                           NoteCase{"noteOffStatus", 0, 60, 80, 128, false},
                                           NoteCase{"unknownVoice", 7, 60, 80, 144, false}),
                         caseName);

// Key 60 is struck again while it is still held. A new handle lets the module tell the two strokes
// apart, so a late note-off for the first cannot cut the second.
TEST_F(VltTuneModule, RepeatedKeyGetsANewHandleAndTheOldOneEndsNothing)
{
    const int h = module().createVoice(melodicVoice(0));
    const QVector<qint16> first = module().notesOn({noteOn(h, 60), noteOn(h, 64)});
    ASSERT_EQ(first.size(), 2);
    EXPECT_NE(first[0], first[1]);
    const QVector<qint16> second = module().notesOn({noteOn(h, 60)});
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second[0], first[0]);
    EXPECT_GE(second[0], 0);
    // The stale handle stands first on purpose: it must not stop the live ones after it from being
    // ended, and the call still reports success.
    EXPECT_EQ(module().notesOff({first[0], second[0], first[1]}), 0);
}

// ---- sound fonts

TEST_F(VltTuneModule, SearchTakesTheFirstKnownFontByPreferenceNotByFolder)
{
    // Asked before the folders are set below, because it rewrites XDG_DATA_DIRS.
    const QString fontFile = systemFont();
    if (fontFile.isEmpty())
        GTEST_SKIP() << "no FluidR3_GM.sf2";
    const QString a = makeTempDir("vlttune-fonts-a");
    const QString b = makeTempDir("vlttune-fonts-b");
    QDir().mkpath(a + "/sounds/sf2");
    QDir().mkpath(b + "/soundfonts");
    // All names link to one and the same font, so only the name and the folder can decide the
    // choice.
    ASSERT_TRUE(QFile::link(fontFile, a + "/sounds/sf2/TimGM6mb.sf2"));
    ASSERT_TRUE(QFile::link(fontFile, b + "/soundfonts/MuseScore_General_Lite.sf3"));
    // Folder a is listed first, yet the font in b wins because its name ranks higher. Once
    // FluidR3_GM.sf2 appears in b it wins in turn, without a restart.
    qputenv("XDG_DATA_DIRS", (a + ":" + b).toUtf8());
    SoundRecord s;
    s.program = 0;
    EXPECT_EQ(describe(s, DESCRIBE_SOUND_TEXTS).value(1), "MuseScore_General_Lite.sf3");
    ASSERT_TRUE(QFile::link(fontFile, b + "/soundfonts/FluidR3_GM.sf2"));
    EXPECT_EQ(describe(s, DESCRIBE_SOUND_TEXTS).value(1), "FluidR3_GM.sf2");

    // The module's setting comes first when the file is there.
    QSettings("veltrano-software", "VltTune").setValue("soundFont", a + "/sounds/sf2/TimGM6mb.sf2");
    // The setting is read at the start only. The temporary QSettings above has written its value
    // by then, as it is destroyed at the end of its statement.
    restart();
    EXPECT_EQ(describe(s, DESCRIBE_SOUND_TEXTS).value(1), "TimGM6mb.sf2");
    QSettings("veltrano-software", "VltTune").setValue("soundFont", a + "/missing.sf2");
    restart();
    // A setting that names a missing file is passed over and the search decides again.
    EXPECT_EQ(describe(s, DESCRIBE_SOUND_TEXTS).value(1), "FluidR3_GM.sf2");
}

// A plain function pointer builds the file when the test runs, since the folder does not exist yet
// when the table is set up.
struct BadFontCase
{
    const char *name;
    // Writes the font file into the folder and returns its path ("" for none).
    QString (*make)(const QString &dir);
};

QString noFont(const QString &)
{
    return QString();
}

QString truncatedFont(const QString &dir)
{
    // systemFont() also makes the system's font findable again, so in this case the module has to
    // stay with the broken file from the setting and must not turn to the good one.
    QFile in(systemFont());
    QFile out(dir + "/truncated.sf2");
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return QString();
    // Takes at most the first 2,000,000 bytes: the file begins like a real sound font and then
    // breaks off.
    out.write(in.read(2000000));
    return out.fileName();
}

QString foreignFont(const QString &dir)
{
    QFile out(dir + "/foreign.sf2");
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    // A RIFF container of the wrong kind. The length 16 is given because the text holds zero
    // bytes, at which it would otherwise end: 4 for RIFF, 4 for the size, 8 for the rest.
    out.write(QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16) + QByteArray(200, 'x'));
    return out.fileName();
}

class VltTuneModuleBadFont : public VltTuneModule, public ::testing::WithParamInterface<BadFontCase>
{
};

// A bad font shows only when the sounds are loaded. Creating the voice still succeeds, because the
// output opens without a font.
TEST_P(VltTuneModuleBadFont, LoadingTheSoundsFails)
{
    if (systemFont().isEmpty())
        GTEST_SKIP() << "no FluidR3_GM.sf2";
    hideSoundFonts();
    const QString font = GetParam().make(m_dir);
    QSettings("veltrano-software", "VltTune").setValue("soundFont", font);
    // Needed for the module to take up the font setting written just above.
    restart();
    const int h = module().createVoice(melodicVoice(0));
    ASSERT_GE(h, 0);
    EXPECT_LT(module().loadSounds(h), 0);
    EXPECT_EQ(module().call<EP_SOUND_FLAGS>() & SOUND_FLAG_FONT_LOADED, 0);
    // Nothing sounds, nothing breaks.
    module().notesOff(module().notesOn({noteOn(h, 60)}));
}

INSTANTIATE_TEST_SUITE_P(Cases, VltTuneModuleBadFont,
                         ::testing::Values(BadFontCase{"none", &noFont}, BadFontCase{"truncated", &truncatedFont},
                                           BadFontCase{"foreign", &foreignFont}),
                         caseName);

// The flags grow one by one: none with the fonts hidden, found once systemFont() has restored the
// folders, output open with the first voice, and loaded after loadSounds(). Swapping the steps
// would mix up which one sets which flag.
TEST_F(VltTuneModule, SoundFlagsFollowFontAndOutput)
{
    hideSoundFonts();
    EXPECT_EQ(module().call<EP_SOUND_FLAGS>(), 0);
    if (systemFont().isEmpty())
        GTEST_SKIP() << "no FluidR3_GM.sf2";
    EXPECT_EQ(module().call<EP_SOUND_FLAGS>(), SOUND_FLAG_FONT_FOUND);
    const int h = module().createVoice(melodicVoice(0));
    EXPECT_EQ(module().call<EP_SOUND_FLAGS>(), SOUND_FLAG_FONT_FOUND | SOUND_FLAG_OUTPUT_OPEN);
    ASSERT_EQ(module().loadSounds(h), 0);
    EXPECT_EQ(module().call<EP_SOUND_FLAGS>(),
              SOUND_FLAG_FONT_FOUND | SOUND_FLAG_OUTPUT_OPEN | SOUND_FLAG_FONT_LOADED);
}

// ---- descriptions

TEST_F(VltTuneModule, DescriptionsNameTheSoundAndTheOutput)
{
    // Programs count from 0, so 40 is the violin that the chooser lists as number 41.
    SoundRecord violin;
    violin.program = 40;
    SoundRecord drums;
    drums.program = PROGRAM_PERCUSSION;
    // A fresh record names no sound, and its description is an empty text, not an error.
    SoundRecord empty;
    hideSoundFonts();
    // The sound's name needs no font; only the second text says that none was found.
    EXPECT_EQ(describe(violin, DESCRIBE_SOUND_TEXTS), QStringList({"Violine", "keine Klangbibliothek"}));
    EXPECT_EQ(describe(drums, DESCRIBE_SOUND_TEXTS).value(0), "Schlagzeug");
    EXPECT_EQ(describe(empty, DESCRIBE_SOUND_TEXTS).value(0), "");

    const QString capture = describe(violin, DESCRIBE_OUTPUT_DEVICE).value(0);
    EXPECT_EQ(capture, "FluidSynth: Aufnahme");
    // The described output follows the capture setting at once, though no voice has opened either
    // of them.
    module().setCapture(QString());
    const QString driver = describe(violin, DESCRIBE_OUTPUT_DEVICE).value(0);
    EXPECT_EQ(driver, "FluidSynth: PulseAudio");
    // Never one of the names the program gives a long latency.
    for (const QString &name : {capture, driver}) {
        EXPECT_NE(name, "MIDI: Microsoft GS Wavetable Synth");
        EXPECT_NE(name, "MIDI: Microsoft MIDI Mapper");
    }
}

// ---- outputs

TEST_F(VltTuneModule, VoiceFailsWhenTheOutputCannotOpen)
{
    // The file cannot be created in a folder that does not exist. Setting the path reports nothing
    // here; the failure comes with the first voice, which opens the output.
    module().setCapture(m_dir + "/missing-folder/capture.wav");
    EXPECT_LT(module().createVoice(melodicVoice(0)), 0);
    EXPECT_EQ(module().call<EP_SOUND_FLAGS>() & SOUND_FLAG_OUTPUT_OPEN, 0);

    // The audio driver towards a PulseAudio server that is not there.
    const QByteArray oldServer = qgetenv("PULSE_SERVER");
    // PulseAudio clients take their server from this variable. A socket path with nothing behind
    // it makes the connection fail even on a machine where PulseAudio runs.
    qputenv("PULSE_SERVER", ("unix:" + m_dir + "/no-server").toUtf8());
    module().setCapture(QString());
    EXPECT_LT(module().createVoice(melodicVoice(0)), 0);
    // The variable is put back before the test goes on, as later tests in this process would
    // inherit it.
    if (oldServer.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", oldServer);

    // A failed opening leaves nothing behind that would block the next one.
    module().setCapture(m_dir + "/capture.wav");
    EXPECT_GE(module().createVoice(melodicVoice(0)), 0);
}

// ---- dialogs

TEST_F(VltTuneModule, SoundFontOfferShowsOnlyWithoutAUsableFont)
{
    const QString title = "Willkommen";
    const QString text = "Hinweis";
    QString shown;
    // The returned function outlives the parameter, so mode is copied into it, while the texts and
    // the module call reach variables of the test.
    auto open = [&](int mode) {
        return [&, mode] { return module().call<EP_SOUND_FONT_DLG>(nullptr, mode, &text, &title); };
    };
    auto check = [&](QDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), title);
        auto *lb = dlg->findChild<QLabel *>("lbText");
        ASSERT_NE(lb, nullptr);
        EXPECT_EQ(lb->text(), text);
    };
    // With a font in place the offer returns without a dialog and check is never run; the other
    // mode shows the dialog all the same.
    if (!systemFont().isEmpty()) {
        EXPECT_EQ(withDialog(open(SOUND_FONT_DLG_OFFER), check, true, &shown), 0);
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(withDialog(open(SOUND_FONT_DLG_ALWAYS), check, false, &shown), 0);
        EXPECT_EQ(shown, "VltTuneSoundFontDlg");
    }
    // Comes after systemFont(), which would bring the fonts back.
    hideSoundFonts();
    EXPECT_EQ(withDialog(open(SOUND_FONT_DLG_OFFER), check, false, &shown), 0);
    EXPECT_EQ(shown, "VltTuneSoundFontDlg");
}

TEST_F(VltTuneModule, SoundFontDialogStoresTheChosenFileOnOk)
{
    const QString font = systemFont();
    if (font.isEmpty())
        GTEST_SKIP() << "no FluidR3_GM.sf2";
    const QString chosen = m_dir + "/chosen.sf2";
    ASSERT_TRUE(QFile::link(font, chosen));
    // Without a text and a title the dialog uses its own, which choose checks.
    auto open = [] { return module().call<EP_SOUND_FONT_DLG>(nullptr, SOUND_FONT_DLG_ALWAYS,
                                                             static_cast<const QString *>(nullptr),
                                                             static_cast<const QString *>(nullptr)); };
    auto choose = [&](QDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Klangbibliothek");
        auto *ed = dlg->findChild<QLineEdit *>("edSoundFont");
        ASSERT_NE(ed, nullptr);
        // The field starts with the font in use. It holds again in the second run, since the first
        // was cancelled and its choice dropped.
        EXPECT_EQ(ed->text(), font);
        ed->setText(chosen);
    };
    // Cancel returns 0 and writes no setting; OK returns 1 and stores the path.
    EXPECT_EQ(withDialog(open, choose, false), 0);
    EXPECT_EQ(QSettings("veltrano-software", "VltTune").value("soundFont").toString(), "");
    EXPECT_EQ(withDialog(open, choose, true), 1);
    EXPECT_EQ(QSettings("veltrano-software", "VltTune").value("soundFont").toString(), chosen);
    SoundRecord s;
    s.program = 0;
    // The new choice counts at once, without a restart.
    EXPECT_EQ(describe(s, DESCRIBE_SOUND_TEXTS).value(1), "chosen.sf2");
}

TEST_F(VltTuneModule, SoundFontDialogPlaysATestNote)
{
    if (systemFont().isEmpty())
        GTEST_SKIP() << "no FluidR3_GM.sf2";
    const QString path = m_dir + "/testnote.wav";
    // A file apart from the fixture's, so that it holds nothing but the test note.
    module().setCapture(path);
    auto open = [] { return module().call<EP_SOUND_FONT_DLG>(nullptr, SOUND_FONT_DLG_ALWAYS,
                                                             static_cast<const QString *>(nullptr),
                                                             static_cast<const QString *>(nullptr)); };
    withDialog(open, [](QDialog *dlg) {
        auto *bu = dlg->findChild<QPushButton *>("buTestNote");
        ASSERT_NE(bu, nullptr);
        ASSERT_TRUE(bu->isEnabled());
        bu->click();
        // Keeps the dialog open for half a second, so that the note gets into the file before
        // closing can end it.
        QThread::msleep(500);
    }, false);
    // Ends the capture before the file is read.
    module().setCapture(QString());
    PcmAudio audio;
    ASSERT_TRUE(readPcmWave(path, &audio));
    const std::vector<double> m = audio.mono();
    const int start = firstSoundFrame(m, audio.rate, 0.01);
    ASSERT_GE(start, 0) << "no test note";
    // The note is middle C, 261.63 Hz. Measuring starts 50 ms after the onset, past the attack,
    // and lasts 250 ms. The range searched includes both neighbouring semitones, about 247 and 277
    // Hz, so a wrong note is measured as such and fails the 30 cents.
    EXPECT_NEAR(centsBetween(261.63, soundtest::peakFrequency(m, start + audio.rate / 20, audio.rate / 4, audio.rate,
                                                     240.0, 285.0)),
                0.0, 30.0);
}

TEST_F(VltTuneModule, SetupDialogStoresDriverGainAndReverbOnOk)
{
    QIcon icon(QPixmap(8, 8));
    EXPECT_EQ(module().call<EP_SET_ICON>(0, &icon), 0);
    // A null icon is refused and the one set before stays, as the dialog's window icon shows.
    EXPECT_LT(module().call<EP_SET_ICON>(1, static_cast<const QIcon *>(nullptr)), 0);
    auto open = [] { return module().call<EP_SETUP_DLG>(quintptr(0), 1, 7995393); };
    // Runs twice. The second run finds the same defaults, which proves that the cancelled first
    // one kept nothing.
    auto change = [](QDialog *dlg) {
        EXPECT_FALSE(dlg->windowIcon().isNull());
        auto *cb = dlg->findChild<QComboBox *>("cbDriver");
        auto *sp = dlg->findChild<QDoubleSpinBox *>("dspGain");
        auto *chk = dlg->findChild<QCheckBox *>("chkReverb");
        ASSERT_TRUE(cb && sp && chk);
        EXPECT_EQ(cb->currentData().toString(), "pulseaudio");
        EXPECT_DOUBLE_EQ(sp->value(), 0.5);
        EXPECT_FALSE(chk->isChecked());
        // Chosen by the entry's data, the driver's own name, because that is what gets stored.
        cb->setCurrentIndex(cb->findData("alsa"));
        sp->setValue(0.8);
        chk->setChecked(true);
    };
    // Cancel must leave the settings without the key, not with the default written into it.
    EXPECT_EQ(withDialog(open, change, false), 0);
    EXPECT_FALSE(QSettings("veltrano-software", "VltTune").contains("gain"));
    EXPECT_EQ(withDialog(open, change, true), 1);
    QSettings s("veltrano-software", "VltTune");
    EXPECT_EQ(s.value("audioDriver").toString(), "alsa");
    EXPECT_DOUBLE_EQ(s.value("gain").toDouble(), 0.8);
    EXPECT_TRUE(s.value("reverb").toBool());
}

// A row of the list and the two program values that choosing it should write into the record.
struct ChooserCase
{
    const char *name;
    int row;
    int program7;
    int program;
};

class VltTuneModuleChooser : public VltTuneModule, public ::testing::WithParamInterface<ChooserCase>
{
};

// The record is edited in place in the caller's buffer. Only the two program fields may change;
// volume, pan, preferred channel and device must come back as they went in.
TEST_P(VltTuneModuleChooser, ChosenRowBecomesTheProgramAndTheRestStays)
{
    const ChooserCase &c = GetParam();
    VoiceRecord in = melodicVoice(0, 77, 12, 3);
    in.sound.device = "dev";
    QByteArray buf = in.encode();
    // The call gets the whole capacity as its limit, since the record it writes back need not be
    // as long as the one it read.
    buf.resize(RECORD_CAPACITY);
    const QRect rect(10, 20, 30, 40);
    QWidget window;
    auto open = [&] {
        return module().call<EP_CHOOSE_SOUND>(&window, &rect, 2162688,
                                              reinterpret_cast<uchar *>(buf.data()), buf.size());
    };
    auto pick = [&](QDialog *dlg) {
        auto *li = dlg->findChild<QListWidget *>("liSounds");
        ASSERT_NE(li, nullptr);
        // One percussion row and the 128 General MIDI programs.
        EXPECT_EQ(li->count(), 129);
        // Row 0 is percussion, so program 0 stands in row 1 and program n in row n + 1.
        EXPECT_EQ(li->currentRow(), 1); // the piano the record holds
        EXPECT_EQ(li->item(0)->text(), "Schlagzeug");
        EXPECT_EQ(li->item(41)->text(), "41 Violine");
        li->setCurrentRow(c.row);
    };
    // After a cancel the buffer must still decode to the record that went in.
    EXPECT_EQ(withDialog(open, pick, false), 0);
    VoiceRecord out;
    ASSERT_TRUE(VoiceRecord::decode(reinterpret_cast<const uchar *>(buf.constData()), buf.size(), &out));
    EXPECT_EQ(out, in);

    EXPECT_EQ(withDialog(open, pick, true), 1);
    ASSERT_TRUE(VoiceRecord::decode(reinterpret_cast<const uchar *>(buf.constData()), buf.size(), &out));
    VoiceRecord expected = in;
    // Row 41 gives program 40 in both fields. Percussion differs: 129 in the byte and 256 in the
    // sound record, whose field is wider.
    expected.program7 = quint8(c.program7);
    expected.sound.program = c.program;
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VltTuneModuleChooser,
                         ::testing::Values(ChooserCase{"violin", 41, 40, 40}, ChooserCase{"drums", 0, 129, 256},
                                           ChooserCase{"lastProgram", 128, 127, 127}),
                         caseName);

// The capacity is one byte short of the record. The refusal has to come before any dialog opens,
// as nothing here would close one.
TEST_F(VltTuneModule, ChooserRefusesARecordThatDoesNotFit)
{
    QByteArray buf = melodicVoice(0).encode();
    EXPECT_LT(module().call<EP_CHOOSE_SOUND>(static_cast<QWidget *>(nullptr),
                                             static_cast<const QRect *>(nullptr), 0,
                                             reinterpret_cast<uchar *>(buf.data()), buf.size() - 1),
              0);
}

// ---- what sounds, rendered into the capture file with the system's font

class VltTuneModuleSound : public VltTuneModule
{
protected:
    // The module stays started over the suite, so the font loads once.
    static void SetUpTestSuite()
    {
        // Done before the suite's start, which reads the settings.
        clearModuleSettings();
        // Holds one start beyond those of the tests: each SetUp raises the count to 2 and each
        // TearDown lowers it to 1, so the module never stops between tests.
        module().call<EP_INIT>();
    }

    static void TearDownTestSuite() { module().call<EP_EXIT>(); }

    void SetUp() override
    {
        VltTuneModule::SetUp();
        // A skip in SetUp keeps the test body from running, while TearDown still ends the start
        // made above.
        if (systemFont().isEmpty())
            GTEST_SKIP() << "no FluidR3_GM.sf2";
    }

    // One note of a program for holdSec into a fresh capture file.
    PcmAudio renderNote(int program, int pitch, int tuning, double holdSec = 0.8)
    {
        // The arguments make up the file name, so two renderings within one test do not overwrite
        // each other.
        const QString path = QString("%1/note-%2-%3-%4.wav").arg(m_dir).arg(program).arg(pitch).arg(tuning);
        module().setCapture(path);
        const int h = module().createVoice(melodicVoice(program));
        EXPECT_GE(h, 0);
        // Loaded before the note is struck, so that loading takes no time from the held note.
        EXPECT_EQ(module().loadSounds(h), 0);
        const QVector<qint16> notes = module().notesOn({noteOn(h, pitch, 100, tuning)});
        QThread::msleep(int(holdSec * 1000));
        module().notesOff(notes);
        module().deleteVoice(h);
        // The file is read only after the capture has ended.
        module().setCapture(QString());
        PcmAudio audio;
        QString error;
        EXPECT_TRUE(readPcmWave(path, &audio, &error)) << error.toStdString();
        return audio;
    }
};

// A deviation in thousandths of a semitone, so 1000 is a full semitone and 10 make one cent.
struct TuningCase
{
    const char *name;
    int tuning;
};

class VltTuneModuleTuning : public VltTuneModuleSound, public ::testing::WithParamInterface<TuningCase>
{
};

// Its pitch holds still from the attack on (no vibrato in the system's font), so a
// window anywhere in the note measures the same frequency.
constexpr int CLARINET = 71;

// A note sounds at 440 * 2^((pitch - 69 + tuning / 1000) / 12) Hz: against tuning 0
// the peak moves by tuning / 10 cents (the font's own tuning cancels), within half
// a cent.
TEST_P(VltTuneModuleTuning, FineTuningMovesThePitchByItsCents)
{
    const int tuning = GetParam().tuning;
    const PcmAudio plain = renderNote(CLARINET, 69, 0);
    const PcmAudio tuned = renderNote(CLARINET, 69, tuning);
    // Makes sure there is at least half a second to measure, or the frequencies below would mean
    // little.
    ASSERT_GT(plain.frames(), 44100 / 2);
    ASSERT_GT(tuned.frames(), 44100 / 2);
    const double f0 = noteFrequency(plain, 440.0);
    // Tells the measurement where to look. Tuning 79 gives 440 * 2^(79 / 12000), about 442 Hz.
    const double f1 = noteFrequency(tuned, 440.0 * std::pow(2.0, tuning / 12000.0));
    // The absolute pitch is checked loosely, because the font may be a few cents off. The
    // difference is checked tightly: tuning -250 must lower the note by 25 cents, to within 0.6.
    EXPECT_NEAR(centsBetween(440.0, f0), 0.0, 15.0) << f0;
    EXPECT_NEAR(centsBetween(f0, f1), tuning / 10.0, 0.6) << f0 << " " << f1;
}

INSTANTIATE_TEST_SUITE_P(Cases, VltTuneModuleTuning,
                         ::testing::Values(TuningCase{"stdPitch442", 79}, TuningCase{"quarterDown", -250},
                                           TuningCase{"semitoneUp", 1000}),
                         caseName);

TEST_F(VltTuneModuleSound, ChordNotesKeepTheirOwnTuning)
{
    // Each note is first measured alone with the same font, so the font's own deviation drops out
    // of the comparison with the chord.
    const double a4 = noteFrequency(renderNote(CLARINET, 69, 0), 440.0);
    const double e5 = noteFrequency(renderNote(CLARINET, 76, 0), 659.26);

    const QString path = m_dir + "/chord.wav";
    module().setCapture(path);
    const int h = module().createVoice(melodicVoice(CLARINET));
    ASSERT_EQ(module().loadSounds(h), 0);
    // A4 fifty cents up, E5 as it is.
    const QVector<qint16> notes = module().notesOn({noteOn(h, 69, 100, 500), noteOn(h, 76, 100, 0)});
    QThread::msleep(800);
    module().notesOff(notes);
    module().setCapture(QString());
    PcmAudio chord;
    ASSERT_TRUE(readPcmWave(path, &chord));
    // Half a semitone above A4 is 440 * 2^(0.5 / 12), about 452.9 Hz. Both notes share one voice,
    // so a tuning applied to the whole channel would move E5 too and fail the next check.
    EXPECT_NEAR(centsBetween(a4, noteFrequency(chord, 452.9)), 50.0, 0.6);
    EXPECT_NEAR(centsBetween(e5, noteFrequency(chord, 659.26)), 0.0, 0.6);
}

// An origin set while the file runs moves its frame 0 there: what came before
// is dropped, a note played 0.2 s after the origin starts 0.2 s into the file,
// and nothing sounds before it.
TEST_F(VltTuneModuleSound, CaptureOriginMovesFrameZero)
{
    const QString path = m_dir + "/origin.wav";
    module().setCapture(path);
    const int h = module().createVoice(melodicVoice(0));
    ASSERT_GE(h, 0);
    ASSERT_EQ(module().loadSounds(h), 0);
    // Fills the file with 0.3 s that the origin must drop. Were they kept, the note would start at
    // 0.6 s or later instead of about 0.2 s.
    QThread::msleep(300);
    const double originIn = 0.1;
    // Started right before the origin is set, so that both count from nearly the same moment.
    const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    ASSERT_EQ(module().setCaptureOrigin(originIn), 0);
    QThread::msleep(300);
    // Measured, not assumed, because a sleep can last longer than asked: about 0.3 s gone less 0.1
    // s to the origin gives about 0.2 s.
    const double playedSec = clock.nsecsElapsed() / 1e9 - originIn;
    const QVector<qint16> notes = module().notesOn({noteOn(h, 60, 100, 0)});
    QThread::msleep(400);
    module().notesOff(notes);
    module().deleteVoice(h);
    module().setCapture(QString());
    PcmAudio audio;
    QString error;
    ASSERT_TRUE(readPcmWave(path, &audio, &error)) << error.toStdString();
    const std::vector<double> m = audio.mono();
    // A lower threshold than in the other tests finds the onset earlier in the attack, which the
    // comparison of times needs.
    const int start = firstSoundFrame(m, audio.rate, 0.005);
    ASSERT_GE(start, 0);
    // To a block of 64 frames and the attack's first milliseconds.
    EXPECT_NEAR(double(start) / audio.rate, playedSec, 0.01);
    EXPECT_LT(soundtest::rms(m, 0, start), 1e-3);
}

TEST_F(VltTuneModuleSound, CaptureIsAPlayableWaveOfTheTimePlayed)
{
    // Held for a time of its own, from which the least length of the file follows: 0.6 * 44100 -
    // 64 = 26396 frames.
    const PcmAudio audio = renderNote(0, 60, 0, 0.6);
    EXPECT_EQ(audio.rate, 44100);
    ASSERT_EQ(audio.channels.size(), 2u);
    // Real time: at least the time the note was held (to a block of 64 frames).
    EXPECT_GE(audio.frames(), int(0.6 * 44100) - 64);
    const std::vector<double> m = audio.mono();
    const int start = firstSoundFrame(m, audio.rate, 0.01);
    ASSERT_GE(start, 0);
    // The level over the half second from the onset shows a sustained note and not just a click.
    EXPECT_GT(soundtest::rms(m, start, audio.rate / 2), 0.01);
}

} // namespace
