// Quantisation settings, key and time signature: archive and JSON forms, key
// transposition and names, bar lengths, and the value conversions.
#include "wave/CMusicKey.h"
#include "wave/CMusicTime.h"
#include "wave/CQuantSettings.h"
#include "wave/MusicValues.h"

#include "IncludeIcon.h"
#include "SerArchive.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testing::marisco::hexBytes;

// Found by argument lookup, so in the record's namespace.
void PrintTo(const CQuantSettings &q, std::ostream *os)
{
    *os << "{" << int(q.raster) << ", " << int(q.rest0) << ", " << int(q.triplet) << ", " << q.minChordTimeMs
        << "}";
}

namespace {

// Takes the value by copy because the same serialize method also loads and so needs a modifiable
// object. This lets temporaries and const records be passed.
template <class T>
QByteArray store(T value)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    value.serialize(ar);
    return bytes;
}

// Loads into a record pre-filled with `into`; returns whether the stream stayed good.
template <class T>
bool load(const QByteArray &bytes, T &into, bool *atEnd = nullptr)
{
    // atEnd reports whether the record consumed all its bytes. The stream state alone would not
    // reveal a reader that stops too early.
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    into.serialize(ar);
    if (atEnd)
        *atEnd = s.atEnd();
    return ar.ok();
}

// The casts narrow silently: 255 is the largest raster, rest0 or triplet, and ms must fit into 16
// signed bits.
CQuantSettings quant(int raster, int rest0, int triplet, int ms)
{
    CQuantSettings q;
    q.raster = quint8(raster);
    q.rest0 = quint8(rest0);
    q.triplet = quint8(triplet);
    q.minChordTimeMs = qint16(ms);
    return q;
}

CQuantSettings undefinedQuant()
{
    CQuantSettings q;
    q.setUndefined();
    return q;
}

// The layout is a 4-byte version, one byte each for raster, rest0 and triplet, then a 2-byte time,
// low byte first: 10 27 is 0x2710 = 10000. Undefined sets every bit, which reads as 255 in the
// bytes and -1 in the time.
TEST(QuantSettingsArchive, GoldenBytesAndRoundTrip)
{
    EXPECT_EQ(store(CQuantSettings()), hexBytes("02 00 00 00 08 08 01 10 27"));
    EXPECT_EQ(store(undefinedQuant()), hexBytes("02 00 00 00 ff ff ff ff ff"));
    for (const CQuantSettings &q : {CQuantSettings(), undefinedQuant(), quant(32, 0, 0, -300), quant(1, 16, 1, 0)}) {
        // Pre-filled with values that differ from the stored ones, so a field that loading skips
        // would break the comparison.
        CQuantSettings back = quant(4, 4, 7, 77);
        bool atEnd = false;
        ASSERT_TRUE(load(store(q), back, &atEnd));
        EXPECT_TRUE(atEnd);
        EXPECT_EQ(back, q);
    }
}

TEST(QuantSettingsArchive, VersionOneHasNoTripletByteAndNewerVersionsLoad)
{
    // Starts with triplet 1, so the expected 0 proves that loading a version 1 record resets the
    // field rather than leaving it. 10 is raster 16, 04 is rest0 and e8 03 is 1000.
    CQuantSettings v1 = quant(4, 4, 1, 1);
    bool atEnd = false;
    ASSERT_TRUE(load(hexBytes("01 00 00 00 10 04 e8 03"), v1, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(v1, quant(16, 4, 0, 1000));

    // An unknown higher version is read with the version 2 layout: 02, 0x20 = 32, 00 and f4 01 =
    // 500.
    CQuantSettings v3;
    ASSERT_TRUE(load(hexBytes("03 00 00 00 02 20 00 f4 01"), v3, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(v3, quant(2, 32, 0, 500));
}

// Each proper prefix of the nine bytes is tried, from none to eight. The key record below lacks
// its final mode byte, and the time record stops halfway through its second number.
TEST(MusicRecordArchive, TruncatedRecordsFailTheStream)
{
    const QByteArray quantBytes = hexBytes("02 00 00 00 08 08 01 10 27");
    for (int n = 0; n < quantBytes.size(); ++n) {
        CQuantSettings q;
        EXPECT_FALSE(load(quantBytes.left(n), q)) << n;
    }
    CMusicKey key;
    EXPECT_FALSE(load(hexBytes("01 00 00 00 fd ff ff ff"), key));
    CMusicTime time;
    EXPECT_FALSE(load(hexBytes("01 00 00 00 06 00 00 00 08 00"), time));
}

// A key is a version, a signed 4-byte count of fifths and one byte for minor, so -3 becomes fd ff
// ff ff. A time signature is a version and two 4-byte numbers.
TEST(MusicRecordArchive, KeyAndTimeGoldenBytes)
{
    EXPECT_EQ(store(CMusicKey(-3, true)), hexBytes("01 00 00 00 fd ff ff ff 01"));
    EXPECT_EQ(store(CMusicKey()), hexBytes("01 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(store(CMusicTime(6, 8)), hexBytes("01 00 00 00 06 00 00 00 08 00 00 00"));
    EXPECT_EQ(store(CMusicTime()), hexBytes("01 00 00 00 04 00 00 00 04 00 00 00"));

    CMusicKey key;
    ASSERT_TRUE(load(hexBytes("01 00 00 00 06 00 00 00 01"), key));
    EXPECT_EQ(key, CMusicKey(6, true));
    CMusicTime time;
    ASSERT_TRUE(load(hexBytes("01 00 00 00 03 00 00 00 02 00 00 00"), time));
    EXPECT_EQ(time, CMusicTime(3, 2));
}

struct JsonCase
{
    const char *name;
    const char *json;
    CQuantSettings expected;
};

void PrintTo(const JsonCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuantSettingsJson : public ::testing::TestWithParam<JsonCase>
{
};

TEST_P(QuantSettingsJson, ReadsOverTheDefaults)
{
    const JsonCase &c = GetParam();
    // Starting from an undefined record shows that keys absent from the JSON take the defaults and
    // do not keep the previous content.
    CQuantSettings q = undefinedQuant();
    q.readJson(QJsonDocument::fromJson(c.json).object());
    EXPECT_EQ(q, c.expected);
}

// The defaults are raster 8, rest0 8, triplet 1 and 10000 ms, so each row changes only what its
// JSON names. Fractions are rounded, not cut off: 15.6 gives 16 and 99.5 gives 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuantSettingsJson,
    ::testing::Values(JsonCase{"empty", "{}", CQuantSettings()},
                      JsonCase{"rasterOnly", R"({"raster": 16})", quant(16, 8, 1, 10000)},
                      JsonCase{"all", R"({"raster": 4, "rest0": 0, "triplet": 0, "minChordTimeMs": 250})",
                               quant(4, 0, 0, 250)},
                      JsonCase{"undefinedValues",
                               R"({"raster": 255, "rest0": 255, "triplet": 255, "minChordTimeMs": -1})",
                               undefinedQuant()},
                      JsonCase{"otherKeysIgnored", R"({"grid": 3, "rest0": 16})", quant(8, 16, 1, 10000)},
                      JsonCase{"roundedToTheField", R"({"raster": 15.6, "minChordTimeMs": 99.5})",
                               quant(16, 8, 1, 100)}),
    [](const ::testing::TestParamInfo<JsonCase> &info) { return std::string(info.param.name); });

// Undefined fields must be written out explicitly. If they were omitted, reading would fill in the
// defaults and the record would no longer be undefined.
TEST(QuantSettingsJsonWrite, UndefinedWritesAllFieldsAndReadsBack)
{
    const QJsonObject written = undefinedQuant().writeJson().toObject();
    EXPECT_EQ(written, QJsonDocument::fromJson(R"({"raster": 255, "rest0": 255, "triplet": 255,
                                                   "minChordTimeMs": -1})")
                           .object());
    CQuantSettings back;
    back.readJson(written);
    EXPECT_TRUE(back.isUndefined());
    EXPECT_EQ(back, undefinedQuant());

    const CQuantSettings q = quant(32, 2, 0, -12345);
    back.readJson(q.writeJson());
    EXPECT_EQ(back, q);
}

// Each comparison differs from the defaults in a single field, so an equality operator that forgot
// one would be caught.
TEST(QuantSettings, EqualityLooksAtEveryField)
{
    EXPECT_EQ(CQuantSettings(), quant(8, 8, 1, 10000));
    EXPECT_NE(CQuantSettings(), quant(8, 8, 1, 9999));
    EXPECT_NE(CQuantSettings(), quant(8, 8, 0, 10000));
    EXPECT_NE(CQuantSettings(), quant(8, 4, 1, 10000));
    EXPECT_NE(CQuantSettings(), quant(4, 8, 1, 10000));
    EXPECT_FALSE(CQuantSettings().isUndefined());
}

// hint chooses between the two spellings of the key six fifths away: negative for flats, positive
// for sharps, 0 for no preference.
struct TransposeCase
{
    const char *name;
    int fifths;
    int semitones;
    int hint;
    int expected;
};

void PrintTo(const TransposeCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeyTranspose : public ::testing::TestWithParam<TransposeCase>
{
};

TEST_P(KeyTranspose, MovesFifthsAndKeepsTheMode)
{
    const TransposeCase &c = GetParam();
    // Transposition acts on the signature alone, so both modes must give the same fifths and leave
    // the mode as it was.
    for (bool minor : {false, true}) {
        CMusicKey key(c.fifths, minor);
        key.transpose(c.semitones, c.hint);
        EXPECT_EQ(key.fifths, c.expected);
        EXPECT_EQ(key.minor, minor);
    }
}

// One semitone equals 7 fifths modulo 12, brought back into -6 to 6: up 1 from C gives 7, which
// becomes -5. Without a hint a zero shift keeps the spelling, so -6 stays -6. The smallest int is
// 4 modulo 12, so 1 + 4 * 7 = 29 gives 5. Multiplying before reducing would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyTranspose,
    ::testing::Values(TransposeCase{"CUp2", 0, 2, 0, 2}, TransposeCase{"CUp1", 0, 1, 0, -5},
                      TransposeCase{"CDown1", 0, -1, 0, 5}, TransposeCase{"CUp6", 0, 6, 0, 6},
                      TransposeCase{"CUp6Flats", 0, 6, -1, -6}, TransposeCase{"GesStays", -6, 0, 0, -6},
                      TransposeCase{"FisStays", 6, 0, 0, 6}, TransposeCase{"GesSharpsHint", -6, 0, 1, 6},
                      TransposeCase{"DUpOctave", 2, 12, 0, 2}, TransposeCase{"EsDown14", -3, -14, 0, -5},
                      TransposeCase{"HugeShift", 1, std::numeric_limits<int>::min(), 0, 5}),
    [](const ::testing::TestParamInfo<TransposeCase> &info) { return std::string(info.param.name); });

// The arrays are indexed by fifths + 6. In German naming B is the tone a semitone below H, and
// minor keys are written in lower case.
TEST(KeyNames, GermanToneAndModeNames)
{
    const char *major[] = {"Ges", "Des", "As", "Es", "B", "F", "C", "G", "D", "A", "E", "H", "Fis"};
    const char *minor[] = {"es", "b", "f", "c", "g", "d", "a", "e", "h", "fis", "cis", "gis", "dis"};
    for (int f = -6; f <= 6; ++f) {
        EXPECT_EQ(CMusicKey::getKeyToneName(f, false), QString(major[f + 6]));
        EXPECT_EQ(CMusicKey::getKeyToneName(f, true), QString(minor[f + 6]));
    }
    EXPECT_EQ(CMusicKey::getKeyModeName(true), "Moll");
    EXPECT_EQ(CMusicKey::getKeyModeName(false), "Dur");
}

// 7 and -7 lie just outside the range covered by the name tables, and either mode must end the
// program.
TEST(KeyNamesDeath, KeyOutsideTheRangeEndsTheProgram)
{
    EXPECT_EXIT(CMusicKey::getKeyToneName(7, false), ::testing::ExitedWithCode(1),
                "CMusicKey::getKeyToneName : Invalid key");
    EXPECT_EXIT(CMusicKey::getKeyToneName(-7, true), ::testing::ExitedWithCode(1),
                "CMusicKey::getKeyToneName : Invalid key");
}

// Notes the requested names in order and hands back an empty icon, so the test sees what was asked
// for without loading images.
class RecordingProvider : public IncludeIconProvider
{
public:
    QIcon icon(QString name) override
    {
        asked << name;
        return QIcon();
    }
    QStringList asked;
};

TEST(MusicIcons, NamesGoThroughTheIncludeIcons)
{
    RecordingProvider provider;
    setIncludeIconProvider(&provider);
    CMusicKey::getKeyIcon(0);
    CMusicKey::getKeyIcon(3);
    CMusicKey::getKeyIcon(-6);
    getMusicNoteIcon(16);
    getMusicRestIcon(0);
    getMusicTripletIcon();
    // The provider lives on this test's stack, so it has to be removed before the function
    // returns. The checks at the end also depend on its absence.
    setIncludeIconProvider(nullptr);
    EXPECT_EQ(provider.asked, QStringList({"incl-musicKey0", "incl-musicKeySh3", "incl-musicKeyFl6",
                                           "incl-musicNote16", "incl-musicRest0", "incl-musicTriplet"}));
    // Without a provider the built-in set answers.
    EXPECT_FALSE(CMusicKey::getKeyIcon(-2).isNull());
    EXPECT_FALSE(getMusicNoteIcon(32).isNull());
    EXPECT_FALSE(getMusicRestIcon(1).isNull());
}

// The second Meter argument is the power of two of the denominator: 8 gives 3 and 1 gives 0. A
// denominator of 6 is raised to 8. 6/8 and 3/4 have equal bar lengths but remain different time
// signatures.
TEST(MusicTime, BarLengthAndMeter)
{
    EXPECT_EQ(CMusicTime(6, 8).barLength(), CFraction(3, 4));
    EXPECT_EQ(CMusicTime(3, 4).barLength(), CFraction(3, 4));
    EXPECT_EQ(CMusicTime().barLength(), CFraction(1, 1));
    EXPECT_EQ(CMusicTime(32, 1).barLength(), CFraction(32, 1));
    EXPECT_EQ(CMusicTime(6, 8).toMeter(), Meter(6, 3));
    EXPECT_EQ(CMusicTime().toMeter(), Meter(4, 2));
    EXPECT_EQ(CMusicTime(5, 1).toMeter(), Meter(5, 0));
    EXPECT_EQ(CMusicTime(7, 32).toMeter(), Meter(7, 5));
    EXPECT_EQ(CMusicTime(3, 6).toMeter(), Meter(3, 3)); // the next power of two
    EXPECT_EQ(CMusicTime(6, 8).toMeter().denominator(), 8);
    EXPECT_NE(CMusicTime(6, 8), CMusicTime(3, 4));
}

TEST(MusicValues, FromDouble1536RoundsToTicks)
{
    EXPECT_EQ(CFraction::fromDouble1536(0.25), CFraction(1, 4));
    EXPECT_EQ(CFraction::fromDouble1536(1.0 / 3.0), CFraction(1, 3));
    EXPECT_EQ(CFraction::fromDouble1536(0.0001), CFraction(0, 1));
    EXPECT_EQ(CFraction::fromDouble1536(2.5 / 1536), CFraction(3, 1536));
    EXPECT_EQ(CFraction::fromDouble1536(-2.5 / 1536), CFraction(-2, 1536));
    EXPECT_EQ(CFraction::fromDouble1536(-0.75), CFraction(-3, 4));
    EXPECT_EQ(CFraction::fromDouble1536(std::nan("")), CFraction(0, 1));
    EXPECT_EQ(CFraction::fromDouble1536(1e300), CFraction(2147483646, 1536));
    EXPECT_EQ(CFraction::fromDouble1536(-std::numeric_limits<double>::infinity()), CFraction(-2147483647, 1536));
}

// Returns the denominator of the closest note from 1/1 to 1/32. Exact midpoints go to the longer
// note, so 0.375 between 1/4 and 1/2 gives 2. Zero and negative lengths end at 32, lengths above a
// whole note at 1.
TEST(MusicValues, NearestNoteValue)
{
    EXPECT_EQ(nearestNoteValue(0.3), 4);
    EXPECT_EQ(nearestNoteValue(0.375), 2);
    EXPECT_EQ(nearestNoteValue(0.0), 32);
    EXPECT_EQ(nearestNoteValue(-1.0), 32);
    EXPECT_EQ(nearestNoteValue(2.0), 1);
    EXPECT_EQ(nearestNoteValue(0.125), 8);
    EXPECT_EQ(nearestNoteValue(3.0 / 64.0), 16); // halfway between 1/16 and 1/32
}

} // namespace
