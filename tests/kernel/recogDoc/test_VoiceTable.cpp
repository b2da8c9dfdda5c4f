// The voice table: what it reads from the staff layout, how it writes sounds,
// its archive form and the JSON form of the voice values.
#include "SerArchive.h"
#include "TestSupport.h"
#include "kernel/recogDoc/RecogToneTable.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "kernel/recogDoc/VoiceValuesUserData.h"

#include <QBuffer>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using testing::marisco::hexBytes;

// Staff "Klarinette" with two sounds, the first transposing by -2 and the
// second by +5; staff "Horn" with one; staff "Leer" without sounds, whose group
// distance is written but never read.
const char *const LAYOUT = R"(<layout>
 <distances><staffLines normal="2.0"/><systems top="3" between="7"/></distances>
 <staves>
  <staffLayout description="Klarinette">
   <distances top="4" bottom="5" group="2"/>
   <sound instr="71" transpose="-2" volume="60" sample="Kl" DataID="x"/>
   <sound instr="71" transpose="5" percussion="TRUE" panorama="-20" device="dev" genericSound="wind.clarinet"
          preferredChannel="3"/>
  </staffLayout>
  <staffLayout description="Horn"><distances top="6" bottom="1"/><sound instr="60"/></staffLayout>
  <staffLayout description="Leer"><distances group="9"/></staffLayout>
 </staves>
</layout>)";

// The default constructor gives a complete table: layout text, the values read from it, one colour
// and one entry of voice values. It can be queried before setXml or setDefault is called.
TEST(VoiceTable, NewTableIsOneTrebleStaffWithOneBlueVoice)
{
    VoiceTable t;
    EXPECT_EQ(t.numStaves(), 1);
    EXPECT_EQ(t.numVoices(), 1);
    EXPECT_EQ(t.staffName(0), QStringLiteral("Stimme 1"));
    EXPECT_EQ(t.voiceName(0), QStringLiteral("Stimme 1"));
    EXPECT_DOUBLE_EQ(t.staffLineDist(), 1.8);
    EXPECT_EQ(t.systemsTop(), 8);
    EXPECT_EQ(t.systemsBetween(), 5);
    EXPECT_EQ(t.staffDistTop(), QVector<qint32>{4});
    EXPECT_EQ(t.staffDistBottom(), QVector<qint32>{4});
    EXPECT_EQ(t.staffDistGroup(), QVector<qint32>{0});
    EXPECT_EQ(t.voiceColors(), QVector<QColor>{QColor("#0070c0")});
    ScoreSoundSound piano;
    piano.instr = 1;
    piano.volume = 80;
    piano.genericSound = "hammer.piano.piano";
    EXPECT_EQ(t.voiceSound(0), piano);
    EXPECT_EQ(t.voiceValues(), QVector<VoiceValues>(1));
    EXPECT_TRUE(t.voiceValues()[0].quant.isUndefined());
    // The built-in text stands here with its own wide indents. Once setVoiceSound rewrites the
    // text, it has indent 1.
    EXPECT_TRUE(t.xml().startsWith("<layout>    <distances>        <staffLines small=\"1.2\""));
}

TEST(VoiceTable, DefaultColoursEndInBlue)
{
    const QColor red("#c00000"), green("#00b050"), violet("#7030a0"), orange("#cc6600"), blue("#0070c0");
    // The index is the number of voices. The five colours repeat in order and the last voice is
    // then set to blue: with 6 voices the sixth would be red again and becomes blue, with 7 the
    // sixth stays red and the seventh is blue.
    const QVector<QVector<QColor>> expected = {{},
                                               {blue},
                                               {red, blue},
                                               {red, green, blue},
                                               {red, green, violet, blue},
                                               {red, green, violet, orange, blue},
                                               {red, green, violet, orange, blue, blue},
                                               {red, green, violet, orange, blue, red, blue}};
    for (int n = 0; n < expected.size(); ++n)
        EXPECT_EQ(VoiceTable::defaultColors(n), expected[n]) << n;
    VoiceTable t;
    t.setDefault(3);
    EXPECT_EQ(t.voiceColors(), expected[3]);
    EXPECT_EQ(t.voiceValues().size(), 3);
}

TEST(VoiceTable, StavesVoicesSoundsAndDistancesFromTheLayout)
{
    VoiceTable t;
    t.setXml(LAYOUT);
    EXPECT_EQ(t.numStaves(), 3);
    // Each sound element makes one voice, so the staves give 2 + 1 + 0.
    EXPECT_EQ(t.numVoices(), 3);
    EXPECT_EQ(t.voicesPerStaff(), (QVector<qint32>{2, 1, 0}));
    // The first sound decides the staff's transposition.
    EXPECT_EQ(t.staffTranspositions(), (QVector<qint32>{-2, 0, 0}));
    // The number in brackets is added just where a staff holds more than one voice, as "Horn"
    // shows below.
    EXPECT_EQ(t.voiceName(0), QStringLiteral("Klarinette (1)"));
    EXPECT_EQ(t.voiceName(1), QStringLiteral("Klarinette (2)"));
    EXPECT_EQ(t.voiceName(2), QStringLiteral("Horn"));
    // An attribute missing from the distances element reads as 0, here the top distance of the
    // third staff.
    EXPECT_EQ(t.staffDistTop(), (QVector<qint32>{4, 6, 0}));
    EXPECT_EQ(t.staffDistBottom(), (QVector<qint32>{5, 1, 0}));
    // The last staff's group distance reads as 0.
    EXPECT_EQ(t.staffDistGroup(), (QVector<qint32>{2, 0, 0}));
    EXPECT_EQ(t.voiceColors().size(), 3);

    const ScoreSoundSound a = t.voiceSound(0), b = t.voiceSound(1), c = t.voiceSound(2);
    EXPECT_EQ(a.instr, 71);
    EXPECT_EQ(a.volume, 60);
    EXPECT_EQ(a.sample, QStringLiteral("Kl"));
    EXPECT_FALSE(a.percussion);
    // The layout writes "TRUE" in capitals, so the flag is read without regard to case.
    EXPECT_TRUE(b.percussion);
    EXPECT_EQ(b.panorama, -20);
    EXPECT_EQ(b.device, QStringLiteral("dev"));
    EXPECT_EQ(b.genericSound, QStringLiteral("wind.clarinet"));
    EXPECT_EQ(b.preferredChannel, 3);
    // The second sound has no volume attribute and gets the default 80, not 0.
    EXPECT_EQ(b.volume, 80);
    // Apart from instr, a bare sound element equals a default-constructed ScoreSoundSound.
    EXPECT_EQ(c, [] {
        ScoreSoundSound s;
        s.instr = 60;
        return s;
    }());

    // Written keys: the clarinet in B flat reads a whole tone higher.
    EXPECT_EQ(t.staffKey(0, CMusicKey(0, false)), CMusicKey(2, false));
    // A staff that does not transpose passes the key through, with its minor flag.
    EXPECT_EQ(t.staffKey(1, CMusicKey(-3, true)), CMusicKey(-3, true));

    double top = 0, bottom = 0;
    // With the last argument true, the space above the system (3) counts as well. Everything is in
    // staff-line distances of 2.0: staff 1 starts below staff 0 and its group distance, at 14 *
    // 2.0 = 28, and ends 6 + 1 further down, at 42.
    t.staffYRange(1, top, bottom, true);
    EXPECT_DOUBLE_EQ(top, (3 + 4 + 5 + 2) * 2.0);
    EXPECT_DOUBLE_EQ(bottom, (3 + 4 + 5 + 2 + 6 + 1) * 2.0);
    // Without the space above the system, staff 0 starts at 0 and ends at (4 + 5) * 2.0. Its group
    // distance 2 lies below the range and is not part of it.
    t.staffYRange(0, top, bottom, false);
    EXPECT_DOUBLE_EQ(top, 0.0);
    EXPECT_DOUBLE_EQ(bottom, 18.0);
    // The two flags add the space above the system (3) and between systems (7): 28 * 2.0 = 56 with
    // both and 18 * 2.0 = 36 with neither. The third staff adds nothing, since its written group
    // distance of 9 is ignored.
    EXPECT_DOUBLE_EQ(t.systemHeight(true, true), (3 + 7 + 4 + 5 + 2 + 6 + 1) * 2.0);
    EXPECT_DOUBLE_EQ(t.systemHeight(false, false), (4 + 5 + 2 + 6 + 1) * 2.0);

    // Distances of 0 still give one staff-line distance.
    t.setXml("<layout><distances><staffLines normal=\"1.5\"/></distances><staves><staffLayout>"
             "<sound/></staffLayout></staves></layout>");
    EXPECT_DOUBLE_EQ(t.systemHeight(false, false), 1.5);
    // Text that cannot be parsed raises nothing; it leaves a table without staves, voices or
    // colours.
    t.setXml("<layout");
    EXPECT_EQ(t.numStaves(), 0);
    EXPECT_EQ(t.numVoices(), 0);
    EXPECT_TRUE(t.voiceColors().isEmpty());
}

TEST(VoiceTable, RereadingLeavesTheVoiceValuesAlone)
{
    VoiceTable t;
    QVector<VoiceValues> values(1);
    values[0].recog.minPitch = 50;
    t.setVoiceValues(values);
    t.setXml(LAYOUT);
    // The layout now has three voices but the list still has one entry, so voiceValues() must not
    // be indexed by voice number without checking its size. recogValues() and quantValues() return
    // one entry per voice and fill the gaps with defaults.
    ASSERT_EQ(t.voiceValues().size(), 1);
    EXPECT_EQ(t.voiceValues()[0].recog.minPitch, 50);
    // Readers take a voice without an entry as defaults.
    const QVector<VoiceRecogSettings> recog = t.recogValues();
    ASSERT_EQ(recog.size(), 3);
    EXPECT_EQ(recog[0].minPitch, 50);
    EXPECT_EQ(recog[2], VoiceRecogSettings());
    EXPECT_TRUE(t.quantValues()[2].isUndefined());

    // assign takes XML and values, the colours follow from the re-read.
    VoiceTable u;
    // Black on both sides makes the result telling: had assign copied the colours or kept the old
    // ones, black would remain instead of the defaults for three voices.
    u.setColors({Qt::black});
    t.setColors({Qt::black, Qt::black, Qt::black});
    u.assign(t);
    EXPECT_EQ(u.numVoices(), 3);
    EXPECT_EQ(u.voiceValues(), t.voiceValues());
    EXPECT_EQ(u.voiceColors(), VoiceTable::defaultColors(3));
}

// The raster of a voice decides for the whole set: if it is undefined, the global settings apply
// and the voice's other fields are ignored; if it is defined, the voice's own settings apply. The
// two are never mixed field by field in these cases.
TEST(VoiceTable, QuantSettingsOfAVoiceFollowItsRaster)
{
    VoiceTable t;
    t.setDefault(2);
    RecogToneTable tones;
    tones.quant.raster = 16;
    tones.quant.triplet = 0;
    QVector<VoiceValues> values(2);
    // Raster undefined, the rest defined: the global settings as a whole.
    values[0].quant.rest0 = 4;
    values[0].quant.triplet = 1;
    // The quantisation of a fresh VoiceValues is undefined in every field. Replacing it by a
    // CQuantSettings first gives the other fields usable defaults; setting the raster alone would
    // leave them undefined.
    values[1].quant = CQuantSettings();
    values[1].quant.raster = 4;
    t.setVoiceValues(values);
    EXPECT_EQ(t.voiceQuantSettings(0, tones), tones.quant);
    EXPECT_EQ(t.voiceQuantSettings(1, tones), values[1].quant);
    // Voice 5 does not exist in this table of two; it gets the global settings instead of an index
    // error.
    EXPECT_EQ(t.voiceQuantSettings(5, tones), tones.quant);
}

struct SoundCase
{
    const char *name;
    ScoreSoundSound sound;
    const char *element; // the rewritten <sound/> of the second voice
};

void PrintTo(const SoundCase &c, std::ostream *os)
{
    *os << c.name;
}

class VoiceTableSound : public ::testing::TestWithParam<SoundCase>
{
};

TEST_P(VoiceTableSound, WrittenIntoItsElementWithSortedAttributes)
{
    const SoundCase &c = GetParam();
    VoiceTable t;
    t.setXml(LAYOUT);
    // None of these are default colours, so a hidden re-read of the layout, which resets the
    // colours, would show up below.
    const QVector<QColor> colors = {Qt::black, Qt::white, Qt::gray};
    t.setColors(colors);
    // Voice 1 is the second sound of the first staff. Its old attributes are replaced or removed
    // according to the new sound, but transpose="5" stays in the element.
    t.setVoiceSound(1, c.sound);
    EXPECT_TRUE(t.xml().contains(QString::fromUtf8(c.element))) << t.xml().toStdString();
    // Indent 1; the other voices' elements keep their attributes, sorted.
    EXPECT_TRUE(t.xml().startsWith("\n<layout>\n <distances>")) << t.xml().toStdString();
    EXPECT_TRUE(t.xml().contains(
        "   <sound DataID=\"x\" instr=\"71\" sample=\"Kl\" transpose=\"-2\" volume=\"60\"/>\n"));
    // No re-read: the sound is kept as given; colours and names stay.
    EXPECT_EQ(t.voiceSound(1), c.sound);
    EXPECT_EQ(t.voiceColors(), colors);
    EXPECT_EQ(t.staffName(0), QStringLiteral("Klarinette"));
    // Re-reading the same text brings the default colours back.
    t.setXml(t.xml());
    EXPECT_EQ(t.voiceColors(), VoiceTable::defaultColors(3));
}

// Takes every field that the cases vary, so that zero and empty values are spelled out in the case
// and do not come from the defaults, such as volume 80.
ScoreSoundSound sound(int instr, bool percussion, int volume, int panorama, const char *device, const char *sample,
                      const char *generic, int channel)
{
    ScoreSoundSound s;
    s.instr = instr;
    s.percussion = percussion;
    s.volume = volume;
    s.panorama = panorama;
    s.device = device;
    s.sample = sample;
    s.genericSound = generic;
    s.preferredChannel = channel;
    return s;
}

// False percussion, panorama 0, channel 0 and empty strings lose their attributes, even where the
// old element had them. The instrument and the volume are written regardless, so volume 0 is kept
// and does not turn into the default 80 on the next read.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceTableSound,
    ::testing::Values(SoundCase{"emptyFieldsRemoved", sound(5, false, 0, 0, "", "", "", 0),
                                "<sound instr=\"5\" transpose=\"5\" volume=\"0\"/>"},
                      SoundCase{"instrOutsideRangeIsZero", sound(200, true, 90, 12, "d", "s", "g", 2),
                                "<sound device=\"d\" genericSound=\"g\" instr=\"0\" panorama=\"12\" "
                                "percussion=\"true\" preferredChannel=\"2\" sample=\"s\" transpose=\"5\" volume=\"90\"/>"},
                      SoundCase{"negativeInstr", sound(-1, false, 80, -3, "", "", "", 0),
                                "<sound instr=\"0\" panorama=\"-3\" transpose=\"5\" volume=\"80\"/>"}),
    [](const ::testing::TestParamInfo<SoundCase> &i) { return std::string(i.param.name); });

TEST(VoiceValues, JsonFormKeepsActiveAndLeavesMissingQuantUndefined)
{
    VoiceValues v;
    v.recog.active = false;
    v.recog.minPitch = 40;
    v.quant = CQuantSettings();
    v.quant.raster = 16;
    v.userData = QVariant::fromValue(VoiceValuesUserData{true});
    const QJsonObject json = v.writeJson();
    // The user data is GUI state and has no key of its own in the JSON.
    EXPECT_EQ(json.keys(), (QStringList{"quant", "recog"}));
    // The fallback true makes the check fail if "active" is missing, not just if it has the wrong
    // value.
    EXPECT_FALSE(json["recog"].toObject()["active"].toBool(true));
    EXPECT_EQ(json["quant"].toObject()["raster"].toInt(), 16);

    VoiceValues back;
    back.readJson(json);
    // This holds although v has user data and back has none: comparing VoiceValues leaves the user
    // data out. The next line therefore checks it separately.
    EXPECT_EQ(back, v);
    EXPECT_FALSE(back.userData.isValid());

    // No "quant": the voice keeps no settings of its own.
    VoiceValues noQuant;
    noQuant.readJson(QJsonObject{{"recog", QJsonObject{{"maxPitch", 90}}}});
    EXPECT_TRUE(noQuant.quant.isUndefined());
    EXPECT_EQ(noQuant.recog.maxPitch, 90);
    // Keys missing inside "recog" leave the defaults in place.
    EXPECT_TRUE(noQuant.recog.active);
    // Not an object: defaults.
    VoiceValues none = v;
    none.readJson(QJsonValue(3));
    EXPECT_EQ(none, VoiceValues());
}

// The archive's QString: byte count, then UTF-16 little-endian.
QByteArray qstringBytes(const QString &s)
{
    QByteArray b;
    // The count is in bytes, and each UTF-16 unit takes two: "ab" gives 4.
    const quint32 n = quint32(s.size() * 2);
    for (int i = 0; i < 4; ++i)
        b.append(char((n >> (8 * i)) & 0xff));
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xff));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// One staff with two bare sounds makes two voices, the number of entries an archive with this text
// has to carry.
const char *const SMALL = "<layout><staves><staffLayout><sound/><sound/></staffLayout></staves></layout>";

// Writes the table through the same serialize call that load uses; the first flag of SerArchive
// selects storing here and loading there. The stream is set up by initArchiveStream before the
// archive uses it, and both sides need the same setup for the bytes to match.
QByteArray store(VoiceTable &t)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QDataStream s(&buf);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    t.serialize(ar);
    return bytes;
}

// Loads bytes into t; the stream's status afterwards.
QDataStream::Status load(VoiceTable &t, const QByteArray &bytes)
{
    // QBuffer works on a non-const array, so the constant argument is copied first.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    QDataStream s(&buf);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    // A version that is too new leaves this function as an exception. Other damage is reported
    // through the status returned below.
    t.serialize(ar);
    return s.status();
}

// Voice 0: defaults with its GUI state; voice 1: chords on, quantisation by quarters.
const char *const ENTRY0 =
    "01000000"                                                                         // entry version
    "01000000 01 02000000 15000000 6c000000 000000000000f0bf 00 03000000 09000000 01 08000000" // recog
    "02000000 ff ff ff ffff"                                                           // quant, undefined
    "00040000 00 14000000 566f69636556616c7565735573657244617461 00"                   // QVariant user type
    "01000000 01";                                                                     // its version, expanded
// Differs from the first entry's recognition block in one byte, the chord flag after the double.
// In the quantisation block, 04 is the raster set in archiveTable.
const char *const ENTRY1 = "01000000"
                           "01000000 01 02000000 15000000 6c000000 000000000000f0bf 01 03000000 09000000 01 08000000"
                           "02000000 04 08 01 1027"
                           "00000000 01"; // invalid QVariant

// The two voices cover both forms of each optional part: the first has user data and undefined
// quantisation, the second has defined quantisation and no user data. Changes here must be matched
// in ENTRY0 and ENTRY1.
VoiceTable archiveTable()
{
    VoiceTable t;
    t.setXml(SMALL);
    VoiceValues first, second;
    first.userData = QVariant::fromValue(VoiceValuesUserData{true});
    second.recog.chords = true;
    second.quant = CQuantSettings();
    second.quant.raster = 4;
    t.setVoiceValues({first, second});
    return t;
}

TEST(VoiceTable, ArchiveVersion1ByteForByte)
{
    VoiceTable t = archiveTable();
    // The order is table version, layout text, number of entries, then the entries. Colours are
    // not stored.
    const QByteArray expected = hexBytes("01000000") + qstringBytes(SMALL) + hexBytes("02000000") +
                                hexBytes(QByteArray(ENTRY0).replace(' ', "").constData()) +
                                hexBytes(QByteArray(ENTRY1).replace(' ', "").constData());
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(store(t).toHex().toStdString(), expected.toHex().toStdString());

    VoiceTable back;
    // Black would survive if loading did not set the colours anew from the layout.
    back.setColors({Qt::black});
    ASSERT_EQ(load(back, expected), QDataStream::Ok);
    EXPECT_EQ(back.xml(), QString(SMALL));
    EXPECT_EQ(back.numVoices(), 2);
    EXPECT_EQ(back.voiceValues(), t.voiceValues());
    // Checked on its own because the comparison of the voice values above ignores user data.
    EXPECT_EQ(back.voiceValues()[0].userData.value<VoiceValuesUserData>().expanded, true);
    EXPECT_EQ(back.voiceColors(), VoiceTable::defaultColors(2));
}

struct BadArchive
{
    const char *name;
    QByteArray bytes;
    QDataStream::Status status;
};

void PrintTo(const BadArchive &c, std::ostream *os)
{
    *os << c.name;
}

class VoiceTableBadArchive : public ::testing::TestWithParam<BadArchive>
{
};

// Damaged archives mark the stream and leave a table whose voice values fit its XML.
TEST_P(VoiceTableBadArchive, MarksTheStreamAndKeepsTheTableWhole)
{
    const BadArchive &c = GetParam();
    VoiceTable t;
    EXPECT_EQ(load(t, c.bytes), c.status);
    // Whatever the load got through before it failed, both lists must match the voices of the
    // layout the table ends up with, so that later code can index them by voice.
    EXPECT_EQ(t.voiceValues().size(), t.numVoices());
    EXPECT_EQ(t.voiceColors().size(), t.numVoices());
}

// An intact start, version and layout text, followed by any count, so that the damage begins
// exactly at the count.
QByteArray head(const char *count)
{
    return hexBytes("01000000") + qstringBytes(SMALL) + hexBytes(count);
}

QByteArray good()
{
    VoiceTable t = archiveTable();
    return store(t);
}

// The huge count is 2147483647 and the negative one -1; no entries follow, and both end as a read
// past the end. A single intact entry for two voices is readable but contradicts the layout, hence
// corrupt data. Cutting 3 bytes leaves the last variant 2 of its 5 bytes. Of 30 bytes, 8 are
// version and text length, so 11 characters of the layout remain. The replacement type name has
// the same 19 characters, so the stored length and all later bytes stay in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceTableBadArchive,
    ::testing::Values(BadArchive{"hugeCount", head("ffffff7f"), QDataStream::ReadPastEnd},
                      BadArchive{"negativeCount", head("ffffffff"), QDataStream::ReadPastEnd},
                      BadArchive{"countNotTheVoices", head("01000000") + hexBytes(ENTRY1), QDataStream::ReadCorruptData},
                      BadArchive{"truncatedEntry", good().left(good().size() - 3), QDataStream::ReadPastEnd},
                      BadArchive{"truncatedXml", good().left(30), QDataStream::ReadPastEnd},
                      BadArchive{"unknownUserType",
                                 QByteArray(good()).replace(QByteArray("VoiceValuesUserData"),
                                                            QByteArray("NoSuchTypeAnywhere!")),
                                 QDataStream::ReadCorruptData}),
    [](const ::testing::TestParamInfo<BadArchive> &i) { return std::string(i.param.name); });

TEST(VoiceTable, NewerArchiveVersionsRaise)
{
    VoiceTable t;
    QByteArray table = good();
    // The version is stored little-endian, so changing the first byte turns 1 into 2.
    table[0] = 2;
    EXPECT_THROW(load(t, table), WrongVersionException);
    QByteArray entry = good();
    // Skips the table version (4 bytes), the text with its own length field, and the count (4
    // bytes), and so lands on the version of the first entry.
    const int at = 4 + qstringBytes(SMALL).size() + 4;
    entry[at] = 2;
    EXPECT_THROW(load(t, entry), WrongVersionException);
    // The voice's GUI state is read by its stream operator inside Qt's variant
    // code; its newer version still reaches the reader as the exception.
    const QByteArray userData =
        QByteArray(good()).replace(hexBytes("446174610001000000"), hexBytes("446174610002000000"));
    // Replacing a pattern that does not occur changes nothing. This check separates a changed byte
    // layout from a reader that misses the newer version.
    ASSERT_NE(userData, good());
    EXPECT_THROW(load(t, userData), WrongVersionException);
}

} // namespace
