// The sound-module bridge against the recording test module (a library named
// "vlttune" that logs every call with its arguments and record bytes): loading and
// the start-up sequence, the loading texts, records against hand-written bytes,
// volume and pan, notes, dialogs, icons, signals and a partial table; and one load
// of the real module from the program's folder.
#include "vltHelper/ScoreSound.h"
#include "MessageCatcher.h"
#include "TestSupport.h"
#include "VltTuneSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

using namespace testing::marisco;
using VltHelper::ScoreSound;
using VltHelper::ScoreSoundNote;
using VltTune::SoundRecord;

namespace {

// The text becomes the last part of the test's name, so it must be unique within its suite and may
// hold only letters, digits and underscores.
const auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Case tables print as their names.
template <typename Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    // The return type names c.name, so this template drops out for types without such a member.
    // Without the operator, GoogleTest would print the raw bytes of a case struct on failure.
    return os << c.name;
}

VltTuneLibrary &recorderLibrary()
{
    // Built on first use and shared by the tests of this process. A test must therefore not rely
    // on a clean log or default answers unless m_control was reset first.
    static VltTuneLibrary lib(vltTuneFakeDir());
    return lib;
}

class ScoreSoundRecorded : public ::testing::Test
{
protected:
    // A failed assertion here ends the setup and skips the test body, so no test runs against a
    // recorder that could not be loaded.
    void SetUp() override
    {
        ASSERT_TRUE(recorderLibrary().ok()) << recorderLibrary().errorString().toStdString();
        ASSERT_TRUE(m_control.ok());
        // Drops both the log and the prepared answers that an earlier test left in the shared
        // recorder.
        m_control.reset();
    }

    // A bridge loaded from the recorder's folder, with the log cleared after loading.
    std::unique_ptr<ScoreSound> loaded(const QString &language = "de", bool initFlag = false)
    {
        // The reset after init also discards answers set beforehand. Tests therefore prepare
        // answers after calling loaded(), and those that need them during init build their own
        // ScoreSound.
        auto s = std::make_unique<ScoreSound>(language);
        EXPECT_TRUE(s->init({vltTuneFakeDir()}, initFlag)) << s->lastError().toStdString();
        m_control.reset();
        return s;
    }

    // Its initializer calls recorderLibrary(), so the library is loaded before SetUp checks it.
    VltTuneRecorderControl m_control{recorderLibrary()};
};

// ---- loading

struct InitCase
{
    const char *name;
    const char *language;
    // The number the module must receive for the language. A language without an entry of its own,
    // here "un", is sent as 10.
    int code;
    bool initFlag;
};

class ScoreSoundInit : public ScoreSoundRecorded, public ::testing::WithParamInterface<InitCase>
{
};

TEST_P(ScoreSoundInit, StartsTheModuleWithLanguageOptionsFlagsTempoAndObject)
{
    const InitCase &c = GetParam();
    ScoreSound s(c.language);
    ASSERT_TRUE(s.init({vltTuneFakeDir()}, c.initFlag));
    EXPECT_TRUE(s.isLoaded());
    // The first number in a log line is the called slot. The whole log is compared, so an extra,
    // absent or reordered call fails the test; with initFlag one more 92 call comes straight after
    // 105, before the three fixed ones.
    QStringList expected = {QString("112 lang=%1").arg(c.code), "105"};
    if (c.initFlag)
        expected << "92 v=33554432 m=33554432";
    expected << "92 v=256 m=0"
             << "92 v=2560 m=0"
             << "92 v=4096 m=4096"
             << "63"
             << "97 -1 1"
             << "1";
    EXPECT_EQ(m_control.log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreSoundInit,
                         ::testing::Values(InitCase{"german", "de", 1, false}, InitCase{"british", "gb", 6, false},
                                           InitCase{"american", "us", 5, false}, InitCase{"french", "fr", 11, false},
                                           InitCase{"dutch", "nl", 7, false}, InitCase{"finnish", "fi", 3, false},
                                           InitCase{"polish", "pl", 9, false}, InitCase{"other", "un", 10, false},
                                           InitCase{"withInitFlag", "de", 1, true}),
                         caseName);

TEST_F(ScoreSoundRecorded, LoadsFromTheFirstFolderWithTheModuleAndOnlyOnce)
{
    const QString missing = makeTempDir("scoresound-empty");
    ScoreSound s("de");
    MessageCatcher messages;
    ASSERT_TRUE(s.init({missing, vltTuneFakeDir()}, false));
    const QStringList m = messages.messages();
    // The inner quotation marks are part of the message, because QDebug puts quotes around a
    // QString. Both folders must be reported, which shows that the search went on after the empty
    // one.
    EXPECT_TRUE(m.contains(QString("ScoreSound::init, before OpenDll - path: \"%1/vlttune\"").arg(missing)));
    EXPECT_TRUE(m.contains(QString("ScoreSound::init, before OpenDll - path: \"%1/vlttune\"").arg(vltTuneFakeDir())));
    EXPECT_EQ(m.count("\"language=1i\""), 2);
    EXPECT_TRUE(m.contains(QString("\"vlttune-Bibliothek %1/vlttune erfolgreich geladen.\"").arg(vltTuneFakeDir())));
    // No companion libraries: a debug line says so.
    EXPECT_TRUE(m.contains("OpenDll: no companion libraries to load"));

    m_control.reset();
    // A second init on a loaded bridge succeeds without a single module call, so its different
    // initFlag has no effect.
    EXPECT_TRUE(s.init({vltTuneFakeDir()}, true));
    EXPECT_TRUE(m_control.log().isEmpty());
}

TEST_F(ScoreSoundRecorded, UnloadingShutsTheModuleDown)
{
    // The log is read through m_control and not through the bridge, so it can still be checked
    // once the bridge is destroyed. The shutdown must consist of the one call 106.
    auto s = loaded();
    s.reset();
    EXPECT_EQ(m_control.log(), QStringList({"106"}));
}

struct FailCase
{
    const char *name;
    // Fills a scratch folder and returns the folders to search.
    QStringList (*folders)(const QString &scratch);
};

QStringList missingFolders(const QString &scratch)
{
    // Neither subfolder is created, so the search fails on the path itself.
    return {scratch + "/a", scratch + "/b"};
}

QStringList garbageLibrary(const QString &scratch)
{
    // Both the plain name and the Linux library name are written, so the loader meets an unusable
    // file whichever form it tries.
    for (const char *name : {"/libvlttune.so", "/vlttune"}) {
        QFile f(scratch + name);
        if (f.open(QIODevice::WriteOnly))
            f.write("this is no library");
    }
    return {scratch};
}

QStringList libraryWithoutTable(const QString &)
{
    // This library can be opened, but lacks the function that hands out the call table. Opening
    // the file alone must not count as loaded.
    return {vltTuneNoTableDir()};
}

QStringList noFolders(const QString &)
{
    return {};
}

class ScoreSoundLoadFails : public ScoreSoundRecorded, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(ScoreSoundLoadFails, WithTheLoadingTextRepeatedByLaterOperations)
{
    const QStringList folders = GetParam().folders(makeTempDir("scoresound-fail"));
    ScoreSound s("de");
    EXPECT_FALSE(s.init(folders, false));
    EXPECT_FALSE(s.isLoaded());
    // The folders appear in search order, as in "(Pfade X/a, X/b)." for a scratch folder X. An
    // empty list leaves the place after "Pfade" blank.
    const QString text = QString("Fehler beim Laden der vlttune-Bibliothek (Pfade %1).").arg(folders.join(", "));
    EXPECT_EQ(s.lastError(), text);

    // Later operations must keep naming the folders that were tried, and not fall back to the
    // general text used when init was never called. The answers are the neutral ones: false, -1
    // for the note, an empty version and a null editor.
    EXPECT_FALSE(s.showSoundSetupDlg(nullptr, 0));
    EXPECT_EQ(s.lastError(), text);
    EXPECT_EQ(s.notesOn({ScoreSoundNote{1, 60, 80, 0}}), QVector<int>({-1}));
    EXPECT_EQ(s.version(), "");
    EXPECT_EQ(s.templateEditor(0), nullptr);
    EXPECT_TRUE(m_control.log().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreSoundLoadFails,
                         ::testing::Values(FailCase{"missingFolders", &missingFolders},
                                           FailCase{"noLibrary", &garbageLibrary},
                                           FailCase{"noTableFunction", &libraryWithoutTable},
                                           FailCase{"noFolders", &noFolders}),
                         caseName);

TEST_F(ScoreSoundRecorded, WithoutLoadingEveryOperationAnswersNothing)
{
    ScoreSound s("de");
    EXPECT_FALSE(s.showSoundFontDlg(nullptr, true, "T", "X"));
    EXPECT_EQ(s.lastError(), "Fehler: Die vlttune-Bibliothek wurde nicht geladen.");
    // These four return nothing, so the empty log at the end is the proof that they stopped before
    // reaching the module. notesOn still answers with one -1 per note, which keeps the result as
    // long as the input.
    s.deleteVoice(1);
    s.setVoiceVolPan(1, 10, 10);
    s.notesOff({1, 2});
    s.setIcons({0}, {QIcon()});
    EXPECT_EQ(s.notesOn({ScoreSoundNote{1, 60, 80, 0}, ScoreSoundNote{2, 62, 80, 0}}), QVector<int>({-1, -1}));
    EXPECT_TRUE(m_control.log().isEmpty());
}

// ---- answers of the module

TEST_F(ScoreSoundRecorded, VersionAndSoundFlagsFromTheModule)
{
    m_control.set("version", 0x0a0b0c0d);
    m_control.set("result.63", 0xff);
    ScoreSound s("de");
    ASSERT_TRUE(s.init({vltTuneFakeDir()}, false));
    EXPECT_EQ(s.version(), "10.11.12.13");
    EXPECT_EQ(s.soundFlags(), 0xff & 111);
}

struct PartialCase
{
    const char *name;
    int emptySlot;
};

class ScoreSoundPartialTable : public ScoreSoundRecorded, public ::testing::WithParamInterface<PartialCase>
{
};

// A slot the module leaves empty keeps the stub, which answers -1 without a call.
TEST_P(ScoreSoundPartialTable, EmptySlotAnswersMinusOne)
{
    const int slot = GetParam().emptySlot;
    // Must be set before init, because the bridge takes over the module's table while loading.
    m_control.set(QByteArray("empty." + QByteArray::number(slot)).constData(), 1);
    ScoreSound s("de");
    ASSERT_TRUE(s.init({vltTuneFakeDir()}, false));
    // The pattern accepts the slot number only as a whole word at the start of a log line. For
    // slot 1 it finds "1" but not "105" or "112 lang=1". The check is repeated after the switch to
    // cover the operation tried there.
    EXPECT_FALSE(m_control.log().join('\n').contains(QRegularExpression(QString("(^|\\n)%1( |$|\\n)").arg(slot))));
    switch (slot) {
    case VltTune::EP_SOUND_FLAGS:
        // The stub's -1 has all bits set, so the mask leaves 111. The flags are masked like a real
        // answer, whereas the version and the editor treat -1 as no answer.
        EXPECT_EQ(s.soundFlags(), -1 & 111);
        break;
    case VltTune::EP_VERSION:
        EXPECT_EQ(s.version(), "");
        break;
    case VltTune::EP_NOTES_ON:
        EXPECT_EQ(s.notesOn({ScoreSoundNote{1, 60, 80, 0}}), QVector<int>({-1}));
        break;
    case VltTune::EP_TEMPLATE_EDITOR:
        EXPECT_EQ(s.templateEditor(0), nullptr);
        break;
    // The braces are required: without them the jump to default would cross the initialization of
    // the spy, which C++ forbids.
    case VltTune::EP_MODULE_OBJECT: {
        QSignalSpy help(&s, &ScoreSound::si_help);
        m_control.emitHelp("x");
        EXPECT_EQ(help.count(), 0);
        break;
    }
    default:
        break;
    }
    EXPECT_FALSE(m_control.log().join('\n').contains(QRegularExpression(QString("(^|\\n)%1( |$|\\n)").arg(slot))));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreSoundPartialTable,
                         ::testing::Values(PartialCase{"version", VltTune::EP_VERSION},
                                           PartialCase{"moduleObject", VltTune::EP_MODULE_OBJECT},
                                           PartialCase{"soundFlags", VltTune::EP_SOUND_FLAGS},
                                           PartialCase{"notesOn", VltTune::EP_NOTES_ON},
                                           PartialCase{"templateEditor", VltTune::EP_TEMPLATE_EDITOR},
                                           PartialCase{"language", VltTune::EP_SET_LANGUAGE},
                                           PartialCase{"start", VltTune::EP_INIT}),
                         caseName);

TEST_F(ScoreSoundRecorded, ModuleObjectThatIsMinusOneOrNullIsNotConnected)
{
    for (int kind : {-1, 0}) {
        // The reset comes before the setting, or it would wipe it. Each round has its own bridge,
        // destroyed at the end of the round, so the second object kind is met by a fresh load.
        m_control.reset();
        m_control.set("object", kind);
        MessageCatcher messages;
        ScoreSound s("de");
        ASSERT_TRUE(s.init({vltTuneFakeDir()}, false));
        // Shows that the module was asked for its object, so the lack of warnings comes from the
        // check of the answer and not from a skipped call.
        EXPECT_TRUE(m_control.log().contains("1"));
        // A connection attempt to null warns (and to -1 crashes).
        EXPECT_TRUE(messages.warnings().isEmpty()) << "object " << kind << ": "
                                                   << messages.warnings().join('\n').toStdString();
    }
}

TEST_F(ScoreSoundRecorded, TemplateEditorFromTheModule)
{
    auto s = loaded();
    // The test owns the returned widget. It is declared after the bridge and so destroyed first,
    // before the bridge unloads the module the widget came from.
    std::unique_ptr<QWidget> editor(s->templateEditor(0));
    EXPECT_NE(editor, nullptr);
    EXPECT_EQ(m_control.log(), QStringList({"51 arg=0"}));
}

// ---- voices from staff sounds

ScoreSoundSound staffSound(int instr, bool percussion, int volume, int pan, int preferredChannel,
                           const QString &device = QString(), const QString &sample = QString(),
                           const QString &generic = QString())
{
    ScoreSoundSound s;
    s.instr = instr;
    s.percussion = percussion;
    s.volume = volume;
    s.panorama = pan;
    s.preferredChannel = preferredChannel;
    s.device = device;
    s.sample = sample;
    s.genericSound = generic;
    return s;
}

// The description record the bridge hands the module to fill: an empty sound record.
const char *const EMPTY_SOUND_RECORD = "1c000000ffffffff00ffffff00000000000000000000000000000000";

struct VoiceRecordCase
{
    const char *name;
    ScoreSoundSound sound;
    // Hex text, with spaces only for reading: 11 header bytes, then the sound record. That record
    // starts with its own length and ends with three strings, each behind a four-byte length.
    const char *record;
};

class ScoreSoundVoiceRecords : public ScoreSoundRecorded, public ::testing::WithParamInterface<VoiceRecordCase>
{
};

TEST_P(ScoreSoundVoiceRecords, CreateVoiceSendsTheRecordLoadsAndAsksForTheDevice)
{
    const VoiceRecordCase &c = GetParam();
    auto s = loaded();
    SoundRecord described;
    described.device = "FluidSynth: PulseAudio";
    // Prepared for the device request only; the request for the two description texts has a
    // separate key. The "stale" start value below shows that createVoice really overwrites the
    // caller's string.
    m_control.setBytes("bytes.138.device", described.encode());
    QString device = "stale";
    EXPECT_EQ(s->createVoice(c.sound, &device), 1);
    EXPECT_EQ(device, "FluidSynth: PulseAudio");
    const QByteArray rec = hexBytes(c.record);
    // Call 14 gets the whole voice record, but 138 gets only the sound record behind the 11 header
    // bytes.
    const QByteArray sound = rec.mid(11);
    EXPECT_EQ(m_control.log(),
              QStringList({QString("14 size=%1 rec=%2").arg(rec.size()).arg(QString(rec.toHex())), "119 h=1",
                           QString("138 flags=524288 size=%1 cap=4096 rec=%2 out=%3")
                               .arg(sound.size())
                               .arg(QString(sound.toHex()), EMPTY_SOUND_RECORD)}));
}

// Numbers are little-endian, so program 256 reads 00010000. An empty sound record part is 28 bytes
// (1c); the strings "d", "s" and "Violine" add 9, giving 37 (25). Pan is a signed byte, -10 being
// f6. A preferred channel is stored less one in the upper four bits with bit 3 set, so 10 becomes
// 98.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreSoundVoiceRecords,
    ::testing::Values(
        // Percussion: program 129 in the header, 256 in the sound record.
        VoiceRecordCase{"percussion", staffSound(5, true, 90, -10, 0),
                        "ff 81 5a b7 00 f6 00 00000000 1c000000 00010000 00ffffff 00000000 00000000 00000000 00000000"},
        // From 128 on: 7 bits in the header, the bank in the bank word's top byte.
        VoiceRecordCase{"instrument130", staffSound(130, false, 100, 63, 0),
                        "ff 02 64 b7 00 3f 00 00000000 1c000000 82000000 00ffff02 00000000 00000000 00000000 00000000"},
        VoiceRecordCase{"preferredChannel10", staffSound(40, false, 127, 0, 10, "d", "s", "Violine"),
                        "ff 28 7f b7 00 00 98 00000000 25000000 28000000 00ffffff 00000000"
                        "01000000 64 01000000 73 07000000 56696f6c696e65"},
        // Out of range: limited, and no preferred channel beyond 16.
        VoiceRecordCase{"outOfRange", staffSound(-5, false, 300, -100, 17),
                        "ff 00 7f b7 00 c0 00 00000000 1c000000 00000000 00ffffff 00000000 00000000 00000000 00000000"}),
    caseName);

TEST_F(ScoreSoundRecorded, CreateVoiceFailuresLeaveNoVoiceAndSayWhy)
{
    auto s = loaded();
    QString device = "stale";
    // A failed creation ends everything: any negative answer is turned into -1, the device text is
    // emptied, and no loading is tried for a voice that does not exist.
    m_control.set("result.14", -3);
    EXPECT_EQ(s->createVoice(staffSound(0, false, 80, 0, 0), &device), -1);
    EXPECT_EQ(s->lastError(), "Fehler beim Erstellen einer vlttune-Stimme.");
    EXPECT_EQ(device, "");
    EXPECT_TRUE(m_control.calls(119).isEmpty());

    // The reset also removes the -3 for call 14, so creation works again and only loading fails.
    // The voice already made must then be deleted with 15, or it would stay behind in the module.
    m_control.reset();
    m_control.set("result.119", -1);
    EXPECT_EQ(s->createVoice(staffSound(0, false, 80, 0, 0), &device), -1);
    EXPECT_EQ(s->lastError(), "Fehler/Abbruch beim Laden der Klänge.");
    EXPECT_EQ(m_control.calls(119), QStringList({"119 h=1"}));
    EXPECT_EQ(m_control.calls(15), QStringList({"15 h=1"}));
    EXPECT_TRUE(m_control.calls(138).isEmpty());

    // Without a device wish, no description is asked for.
    m_control.reset();
    EXPECT_EQ(s->createVoice(staffSound(0, false, 80, 0, 0)), 1);
    EXPECT_TRUE(m_control.calls(138).isEmpty());

    ScoreSound unloaded("de");
    EXPECT_EQ(unloaded.createVoice(staffSound(0, false, 80, 0, 0), &device), -1);
    EXPECT_EQ(unloaded.lastError(), "Fehler: Die vlttune-Bibliothek wurde nicht geladen.");
}

struct ReadBackCase
{
    const char *name;
    const char *record; // what the chooser answers
    ScoreSoundSound expected;
};

class ScoreSoundReadBack : public ScoreSoundRecorded, public ::testing::WithParamInterface<ReadBackCase>
{
};

TEST_P(ScoreSoundReadBack, ChosenSoundIsReadBackWithinItsRanges)
{
    const ReadBackCase &c = GetParam();
    auto s = loaded();
    // The answer 1 stands for a confirmed choice; without it the chooser counts as cancelled and
    // the sound is left alone.
    m_control.set("result.108", 1);
    m_control.setBytes("bytes.108", hexBytes(c.record));
    ScoreSoundSound sound = staffSound(0, false, 80, 0, 0);
    EXPECT_TRUE(s->selectVoiceSound(sound, nullptr, false, false));
    EXPECT_EQ(sound, c.expected);
}

// Values are limited while being read: volume c8 is 200 and becomes 127, pan 80 is -128 and
// becomes -64, pan 7f is 127 and becomes 63, program ffffffff is -1 and becomes 0. Channel byte f8
// gives 15 + 1 = 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreSoundReadBack,
    ::testing::Values(
        ReadBackCase{"violin", "ff 28 64 b7 00 00 00 00000000 1c000000 28000000 00ffffff 00000000 00000000 00000000 00000000",
                     staffSound(40, false, 100, 0, 0)},
        // Percussion: program 256 is limited to instrument 255.
        ReadBackCase{"percussion", "ff 81 64 b7 00 00 00 00000000 1c000000 00010000 00ffffff 00000000 00000000 00000000 00000000",
                     staffSound(255, true, 100, 0, 0)},
        ReadBackCase{"volumeAbove127", "ff 00 c8 b7 00 00 00 00000000 1c000000 00000000 00ffffff 00000000 00000000 00000000 00000000",
                     staffSound(0, false, 127, 0, 0)},
        ReadBackCase{"panBelowMinus64", "ff 00 64 b7 00 80 00 00000000 1c000000 00000000 00ffffff 00000000 00000000 00000000 00000000",
                     staffSound(0, false, 100, -64, 0)},
        ReadBackCase{"panAbove63", "ff 00 64 b7 00 7f 00 00000000 1c000000 00000000 00ffffff 00000000 00000000 00000000 00000000",
                     staffSound(0, false, 100, 63, 0)},
        ReadBackCase{"negativeProgram", "ff 00 64 b7 00 00 00 00000000 1c000000 ffffffff 00ffffff 00000000 00000000 00000000 00000000",
                     staffSound(0, false, 100, 0, 0)},
        ReadBackCase{"channel16", "ff 00 64 b7 00 00 f8 00000000 1c000000 00000000 00ffffff 00000000 00000000 00000000 00000000",
                     staffSound(0, false, 100, 0, 16)},
        // Channel bits without bit 3: no preferred channel.
        ReadBackCase{"channelBitsWithoutFlag", "ff 00 64 b7 00 00 f0 00000000 1c000000 00000000 00ffffff 00000000 00000000 00000000 00000000",
                     staffSound(0, false, 100, 0, 0)},
        ReadBackCase{"strings", "ff 00 64 b7 00 00 00 00000000 25000000 00000000 00ffffff 00000000 01000000 64 01000000 73 07000000 56696f6c696e65",
                     staffSound(0, false, 100, 0, 0, "d", "s", "Violine")}),
    caseName);

struct ChooserFlagsCase
{
    const char *name;
    bool flagA;
    bool flagB;
    int flags;
};

class ScoreSoundChooserFlags : public ScoreSoundRecorded, public ::testing::WithParamInterface<ChooserFlagsCase>
{
};

TEST_P(ScoreSoundChooserFlags, ChooserGetsWindowRectangleFlagsAndTheRecord)
{
    const ChooserFlagsCase &c = GetParam();
    auto s = loaded();
    QWidget window;
    window.setObjectName("voicePanel");
    window.setGeometry(100, 200, 400, 300);
    QWidget button(&window);
    button.setGeometry(10, 20, 30, 40);
    // The rectangle is the button's place on the screen with the button's own size, while the
    // window passed is the top-level one. The position is asked from Qt, since a window system may
    // place the window elsewhere.
    const QPoint at = button.mapToGlobal(QPoint(0, 0));
    ScoreSoundSound sound = staffSound(73, false, 90, 5, 3);
    const ScoreSoundSound before = sound;
    // The chooser is cancelled: nothing changes.
    EXPECT_FALSE(s->selectVoiceSound(sound, &button, c.flagA, c.flagB));
    EXPECT_EQ(sound, before);
    EXPECT_EQ(m_control.log(),
              QStringList({QString("108 window=voicePanel rect=%1,%2,30,40 flags=%3 cap=4096 rec=%4")
                               .arg(at.x())
                               .arg(at.y())
                               .arg(c.flags)
                               .arg(QString(ScoreSound::voiceRecordOf(before).encode().toHex()))}));
}

// The flags share the base 2162688. flagA adds 67108864 (bit 26) and flagB adds 134217728 (bit
// 27). They are not combined: with both given, flagA wins.
INSTANTIATE_TEST_SUITE_P(Cases, ScoreSoundChooserFlags,
                         ::testing::Values(ChooserFlagsCase{"flagA", true, false, 69271552},
                                           ChooserFlagsCase{"both", true, true, 69271552},
                                           ChooserFlagsCase{"flagB", false, true, 136380416},
                                           ChooserFlagsCase{"none", false, false, 2162688}),
                         caseName);

TEST_F(ScoreSoundRecorded, SoundDescriptionGivesTheModulesTwoTexts)
{
    auto s = loaded();
    SoundRecord described;
    described.device = "Violine";
    described.sample = "FluidR3_GM.sf2";
    // The record's device field comes back as the first text and its sample field as the second.
    m_control.setBytes("bytes.138.texts", described.encode());
    QString t1 = "x", t2 = "y";
    s->soundDescription(staffSound(40, false, 80, 0, 0), t1, t2);
    EXPECT_EQ(t1, "Violine");
    EXPECT_EQ(t2, "FluidR3_GM.sf2");
    EXPECT_EQ(m_control.log(),
              QStringList({QString("138 flags=196608 size=28 cap=4096 rec=1c00000028000000"
                                   "00ffffff00000000000000000000000000000000 out=%1")
                               .arg(EMPTY_SOUND_RECORD)}));

    // No description from the module: both empty.
    m_control.reset();
    // t1 and t2 still hold the texts from above, so this proves that they are cleared when the
    // module gives no description. The unloaded bridge below must clear them too.
    s->soundDescription(staffSound(40, false, 80, 0, 0), t1, t2);
    EXPECT_EQ(t1, "");
    EXPECT_EQ(t2, "");
    ScoreSound unloaded("de");
    t1 = "x";
    unloaded.soundDescription(staffSound(40, false, 80, 0, 0), t1, t2);
    EXPECT_EQ(t1, "");
}

// ---- voices: deletion, volume and pan

TEST_F(ScoreSoundRecorded, DeleteVoiceOnlyForAHandle)
{
    auto s = loaded();
    // -1 is what createVoice returns on failure, so a caller may pass that result on without the
    // module being asked to delete anything.
    s->deleteVoice(-1);
    s->deleteVoice(3);
    EXPECT_EQ(m_control.log(), QStringList({"15 h=3"}));
}

// The voice record the module answers 18 with: instrument 40, volume 90, pan -10,
// preferred channel 3, sound record with device "d".
const char *const READ_RECORD = "ff 28 5a b7 00 f6 28 00000000"
                                "1d000000 28000000 00ffffff 00000000 01000000 64 00000000 00000000";

struct VolPanCase
{
    const char *name;
    int volume;
    int pan;
    // The record written back with 17, or null when nothing is written.
    const char *written;
};

class ScoreSoundVolPan : public ScoreSoundRecorded, public ::testing::WithParamInterface<VolPanCase>
{
};

TEST_P(ScoreSoundVolPan, ReadsTheRecordChangesAndClampsWhatIsGiven)
{
    const VolPanCase &c = GetParam();
    auto s = loaded();
    // The module's current record is the base for the change. The written one may differ only in
    // the volume byte, the third, and the pan byte, the sixth; program, channel and sound record
    // must come back as read.
    m_control.setBytes("bytes.18", hexBytes(READ_RECORD));
    s->setVoiceVolPan(7, c.volume, c.pan);
    if (!c.written) {
        EXPECT_TRUE(m_control.calls(17).isEmpty());
        return;
    }
    const QByteArray w = hexBytes(c.written);
    EXPECT_EQ(m_control.log(),
              QStringList({"18 h=7 cap=4096", QString("17 h=7 size=%1 rec=%2").arg(w.size()).arg(QString(w.toHex()))}));
}

// Given for volume or pan, it keeps the byte read from the module. Given for both, nothing is
// written back.
const int U = ScoreSound::UNCHANGED;

// Limits apply on writing as well: 200 becomes 7f (127), -5 becomes 00, pan -100 becomes c0 (-64)
// and pan 70 becomes 3f (63).
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreSoundVolPan,
    ::testing::Values(
        VolPanCase{"volumeAbove127", 200, U,
                   "ff 28 7f b7 00 f6 28 00000000 1d000000 28000000 00ffffff 00000000 01000000 64 00000000 00000000"},
        VolPanCase{"panBelowMinus64", U, -100,
                   "ff 28 5a b7 00 c0 28 00000000 1d000000 28000000 00ffffff 00000000 01000000 64 00000000 00000000"},
        VolPanCase{"bothClamped", -5, 70,
                   "ff 28 00 b7 00 3f 28 00000000 1d000000 28000000 00ffffff 00000000 01000000 64 00000000 00000000"},
        VolPanCase{"inRange", 64, 0,
                   "ff 28 40 b7 00 00 28 00000000 1d000000 28000000 00ffffff 00000000 01000000 64 00000000 00000000"},
        VolPanCase{"bothUnchanged", U, U, nullptr}),
    caseName);

TEST_F(ScoreSoundRecorded, VolumeAndPanNeedAHandleAndARecord)
{
    auto s = loaded();
    s->setVoiceVolPan(-1, 10, 10);
    EXPECT_TRUE(m_control.log().isEmpty());
    // The handle is valid here but the read fails, so the log ends with call 18 and no guessed
    // record is written.
    m_control.set("result.18", -1);
    s->setVoiceVolPan(7, 10, 10);
    EXPECT_EQ(m_control.log(), QStringList({"18 h=7 cap=4096"}));
    // A record that does not decode is not written back.
    m_control.reset();
    // Three bytes are fewer than the 11 of the header, so decoding fails although the read itself
    // succeeded.
    m_control.setBytes("bytes.18", hexBytes("ff 28 5a"));
    s->setVoiceVolPan(7, 10, 10);
    EXPECT_TRUE(m_control.calls(17).isEmpty());
}

// ---- notes

TEST_F(ScoreSoundRecorded, NotesGoAsRecordsAndComeBackWithHandles)
{
    auto s = loaded();
    // Each note takes 12 bytes. In the first, 3 is sent as 0300, 69 as 45, 80 as 50 and 79 as
    // 4f00; in the second, -1000 is sent as 18fc, a signed 16-bit number with the low byte first.
    const QVector<int> handles = s->notesOn({ScoreSoundNote{3, 69, 80, 79}, ScoreSoundNote{4, 36, 127, -1000}});
    EXPECT_EQ(handles, QVector<int>({1000, 1001}));
    EXPECT_EQ(m_control.log(), QStringList({"83 n=2 size=12 x=-1 recs=0300459050004f00ffff0000"
                                            "040024907f0018fcffff0000"}));
    m_control.reset();
    // Empty lists must not reach the module at all, neither for starting nor for stopping notes.
    s->notesOn({});
    s->notesOff({});
    EXPECT_TRUE(m_control.log().isEmpty());
    s->notesOff({1000, 1001});
    EXPECT_EQ(m_control.log(), QStringList({"23 n=2 handles=1000,1001"}));
}

// ---- dialogs, icons, signals

TEST_F(ScoreSoundRecorded, DialogsGetTheirArgumentsAndSetMustReloadAndFlags)
{
    auto s = loaded();
    QSignalSpy reload(s.get(), &ScoreSound::si_mustReloadChanged);
    QSignalSpy flags(s.get(), &ScoreSound::si_soundFlagsChanged);
    QWidget parent;
    parent.setObjectName("mainWindow");

    m_control.set("result.63", 5);
    EXPECT_TRUE(s->showSoundFontDlg(&parent, true, "Titel", "Text"));
    // The flags are read again with 63 after the dialog, because the user may have changed them
    // there. That is what triggers the flags signal.
    EXPECT_EQ(m_control.log(), QStringList({"67 parent=mainWindow mode=131 text=\"Text\" title=\"Titel\"", "63"}));
    EXPECT_TRUE(s->mustReload());
    ASSERT_EQ(reload.count(), 1);
    EXPECT_EQ(reload[0][0].toBool(), true);
    ASSERT_EQ(flags.count(), 1);
    EXPECT_EQ(flags[0][0].toInt(), 5);

    m_control.reset();
    // The reset removed this answer. It is set to the same 5 again so that the flags stay equal
    // and no second signal is due. Empty texts are passed to the module as null.
    m_control.set("result.63", 5);
    EXPECT_TRUE(s->showSoundFontDlg(nullptr, false, "", ""));
    EXPECT_EQ(m_control.log(), QStringList({"67 parent=null mode=128 text=null title=null", "63"}));
    EXPECT_EQ(reload.count(), 1); // no change, no signal
    EXPECT_EQ(flags.count(), 1);

    m_control.reset();
    m_control.set("result.63", 0xffff);
    EXPECT_TRUE(s->showSoundSetupDlg(&parent, 7995393));
    // A negative argument is sent as 0. The first of the two dialogs moves the flags from 5 to
    // 0xffff & 111 = 111 and signals it; the second finds them unchanged, so the count ends at 2.
    EXPECT_TRUE(s->showSoundSetupDlg(nullptr, -3));
    EXPECT_EQ(m_control.log(), QStringList({"85 wid=set one=1 arg=7995393", "63", "85 wid=0 one=1 arg=0", "63"}));
    EXPECT_EQ(flags.count(), 2);
    EXPECT_EQ(s->soundFlags(), 111);
}

TEST_F(ScoreSoundRecorded, IconsGoInListOrder)
{
    auto s = loaded();
    QPixmap pm(4, 4);
    pm.fill(Qt::red);
    // The ids are deliberately unsorted, to show that the order of the list is kept. An empty icon
    // is not skipped but sent as null.
    s->setIcons({0, 9, 5}, {QIcon(pm), QIcon(), QIcon(pm)});
    EXPECT_EQ(m_control.log(), QStringList({"162 id=0 icon=set", "162 id=9 icon=null", "162 id=5 icon=set"}));
}

TEST_F(ScoreSoundRecorded, ModuleSignalsReachTheBridge)
{
    // Created before the bridge, so that warnings raised while init connects the module's signals
    // are caught too.
    MessageCatcher messages;
    auto s = loaded();
    QSignalSpy help(s.get(), &ScoreSound::si_help);
    m_control.emitHelp("soundfont");
    // The help signal has arrived without the event loop running, so it is passed on directly.
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help[0][0].toString(), "soundfont");
    // Queued to the bridge, which has nothing to reload; queueing needs the file
    // position's type registered, or Qt refuses the connection with a warning.
    m_control.emitFileChanged(2);
    // Delivers the queued signal while the bridge still exists; otherwise the slot would never run
    // in this test.
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.warnings().isEmpty()) << messages.warnings().join('\n').toStdString();
}

// ---- the real module

// Twice: a second bridge loads the module again after the first unloaded it (its
// FluidSynth stays usable).
TEST(ScoreSoundModule, LoadsTheRealModuleFromTheProgramFolderAgainAndAgain)
{
    for (int round = 0; round < 2; ++round) {
        ScoreSound s("de");
        // The empty folder comes first, so the real module must also be found by moving on to the
        // next folder.
        ASSERT_TRUE(s.init({makeTempDir("scoresound-none"), vltTuneModuleDir()}, false))
            << s.lastError().toStdString();
        EXPECT_EQ(s.version(), "1.0.0.1");
        EXPECT_EQ(s.templateEditor(0), nullptr); // the staff template editor is not there yet
        // No voice was created on this bridge, so the module refuses the note, and the caller sees
        // the same -1 as without a module.
        EXPECT_EQ(s.notesOn({ScoreSoundNote{12345, 60, 80, 0}}), QVector<int>({-1}));
    }
}

} // namespace
