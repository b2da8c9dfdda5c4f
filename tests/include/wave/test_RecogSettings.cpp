// Recognition parameters, voice recognition settings (archive and JSON forms)
// and the instrument-group functions.
#include "SerArchive.h"
#include "wave/RecogInstr.h"
#include "wave/RecogParams.h"
#include "wave/VoiceRecogSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "TestSupport.h"

using testing::marisco::hexBytes;

namespace {

// NaN compares unequal even to itself, so a record holding it cannot be checked with ==. The tests
// using it ask std::isnan, or expect the inequality.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Storing and loading run through the same serialize method, and the archive's first flag picks
// the direction: true here, false in load. That is why the record is taken by non-const reference
// even though it is only written out.
template <typename T>
QByteArray store(T &record)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // QDataStream is big-endian unless told otherwise, while the records are little-endian, so the
    // stream is set up before the first byte passes. load makes the same call, since both
    // directions must agree.
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    record.serialize(ar);
    return bytes;
}

// The returned status tells damaged content (ReadCorruptData) from input that is too short
// (ReadPastEnd). A version that is too new comes out as an exception instead, so callers have to
// expect both ways of failing.
template <typename T>
QDataStream::Status load(const QByteArray &bytes, T &record)
{
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    record.serialize(ar);
    return s.status();
}

// Default records byte for byte: little-endian int32 version 1 first.
const char *kDefaultVoiceHex = "01000000 01 02000000 15000000 6c000000 000000000000f0bf 00 03000000 09000000 01 08000000";

TEST(RecogArchive, DefaultLayouts)
{
    RecogParams p;
    // Both sides are turned back into spaced hex, so a mismatch prints as readable bytes and the
    // spacing of the literal plays no part.
    EXPECT_EQ(store(p).toHex(' '), hexBytes("01000000 000000000000f03f 02000000").toHex(' '));
    VoiceRecogSettings v;
    EXPECT_EQ(store(v).toHex(' '), hexBytes(kDefaultVoiceHex).toHex(' '));
}

TEST(RecogArchive, ReadsHandWrittenRecord)
{
    // Every field in this record differs from its default, so one that the load skips is noticed.
    // The assertions follow the order in which the fields are stored; changing that order breaks
    // existing archives.
    VoiceRecogSettings v;
    ASSERT_EQ(load(hexBytes("01000000 00 01000000 28000000 48000000 0000000000000040 01 04000000 0c000000 00 10000000"), v),
              QDataStream::Ok);
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.instrGroup, 1);
    EXPECT_EQ(v.minPitch, 40);
    EXPECT_EQ(v.maxPitch, 72);
    EXPECT_EQ(v.volThreshF, 2.0);
    EXPECT_TRUE(v.chords);
    EXPECT_EQ(v.chordsMaxTones, 4);
    EXPECT_EQ(v.chordsMaxInterval, 12);
    EXPECT_FALSE(v.chordsOnlyLongDur);
    EXPECT_EQ(v.chordsOnlyDurMin, 16);

    RecogParams p;
    ASSERT_EQ(load(hexBytes("01000000 000000000000e03f 04000000"), p), QDataStream::Ok);
    EXPECT_EQ(p.volThreshF, 0.5);
    // 4 is the highest sharpness a load accepts; 5 is refused as corrupt in the damaged-parameter
    // test.
    EXPECT_EQ(p.sharpness, 4);
}

TEST(RecogArchive, RoundTripEveryField)
{
    VoiceRecogSettings v;
    v.active = false;
    // 6 is the upper end of the accepted groups 0..6, so this also shows that the limit itself
    // still loads.
    v.instrGroup = 6;
    v.minPitch = 30;
    v.maxPitch = 90;
    v.volThreshF = kNaN;
    v.chords = true;
    v.chordsMaxTones = 5;
    v.chordsMaxInterval = 14;
    v.chordsOnlyLongDur = false;
    v.chordsOnlyDurMin = 32;
    VoiceRecogSettings back;
    ASSERT_EQ(load(store(v), back), QDataStream::Ok);
    EXPECT_TRUE(std::isnan(back.volThreshF));
    // With NaN in both records the comparison below would fail whatever the other fields hold.
    // Once isnan has confirmed the loaded value, both get the same ordinary number and == can
    // judge the rest.
    back.volThreshF = v.volThreshF = -1.0;
    EXPECT_EQ(back, v);

    VoiceRecogSettings defaults;
    VoiceRecogSettings backDefaults;
    // Without this change both records would already be equal, and the comparison would pass even
    // if the load wrote nothing.
    backDefaults.volThreshF = 3.0;
    ASSERT_EQ(load(store(defaults), backDefaults), QDataStream::Ok);
    EXPECT_EQ(backDefaults, defaults);

    RecogParams p;
    p.volThreshF = 1.75;
    p.sharpness = 0;
    RecogParams pBack;
    ASSERT_EQ(load(store(p), pBack), QDataStream::Ok);
    EXPECT_EQ(pBack.volThreshF, 1.75);
    EXPECT_EQ(pBack.sharpness, 0);
}

// The voice record stops after two fields, yet the expected result is the exception and not
// ReadPastEnd: the version has to be refused before the missing bytes matter.
TEST(RecogArchive, NewerVersionThrows)
{
    VoiceRecogSettings v;
    EXPECT_THROW(load(hexBytes("02000000 01 02000000"), v), WrongVersionException);
    RecogParams p;
    EXPECT_THROW(load(hexBytes("02000000 000000000000f03f 02000000"), p), WrongVersionException);
}

struct DamagedCase
{
    const char *name;
    const char *hex;
    QDataStream::Status status;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the struct's raw
// bytes.
void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

class RecogDamagedVoice : public ::testing::TestWithParam<DamagedCase>
{
};

// A damaged record fails the load and leaves the settings as they were, so that
// no caller indexes its group tables with a stored group outside 0..6.
TEST_P(RecogDamagedVoice, FailsAndKeepsTheRecord)
{
    // Neither value is a default, so a failed load that reset the record would be caught as well.
    // The truncated row still contains a group and a lowest pitch, so fields must not reach the
    // record before the whole of it has been read.
    VoiceRecogSettings v;
    v.instrGroup = 4;
    v.minPitch = 50;
    const VoiceRecogSettings before = v;
    EXPECT_EQ(load(hexBytes(GetParam().hex), v), GetParam().status);
    EXPECT_EQ(v, before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecogDamagedVoice,
    ::testing::Values(
        DamagedCase{"groupSeven", "01000000 01 07000000 15000000 6c000000 000000000000f0bf 00 03000000 09000000 01 08000000",
                    QDataStream::ReadCorruptData},
        DamagedCase{"groupNegative", "01000000 01 ffffffff 15000000 6c000000 000000000000f0bf 00 03000000 09000000 01 08000000",
                    QDataStream::ReadCorruptData},
        DamagedCase{"truncated", "01000000 01 02000000 28000000", QDataStream::ReadPastEnd},
        DamagedCase{"empty", "", QDataStream::ReadPastEnd}));

TEST(RecogArchive, DamagedParamsFailAndKeepTheRecord)
{
    // Both records have their full length, so the failure comes from the range check alone:
    // sharpness 5 and -1 lie just outside 0..4.
    for (const char *hex : {"01000000 000000000000f03f 05000000", "01000000 000000000000f03f ffffffff"}) {
        RecogParams p;
        p.sharpness = 3;
        EXPECT_EQ(load(hexBytes(hex), p), QDataStream::ReadCorruptData) << hex;
        EXPECT_EQ(p.sharpness, 3);
        EXPECT_EQ(p.volThreshF, 1.0);
    }
    RecogParams p;
    EXPECT_EQ(load(hexBytes("01000000 0000"), p), QDataStream::ReadPastEnd);
    EXPECT_EQ(p.sharpness, 2);
}

// QJsonObject keeps its keys sorted, so the text does not depend on the order in which writeJson
// inserts them and can be compared exactly. A value that is no object would come out as an empty
// one.
QByteArray compact(const QJsonValue &v)
{
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

TEST(RecogJson, DefaultWrittenExactly)
{
    const VoiceRecogSettings v;
    EXPECT_EQ(compact(v.writeJson(true)).toStdString(),
              R"({"active":true,"chords":false,"chordsMaxInterval":9,"chordsMaxTones":3,"chordsOnlyDurMin":8,)"
              R"("chordsOnlyLongDur":true,"instrGroup":"INSTRGROUP_NEUTRAL1","maxPitch":108,"minPitch":21,)"
              R"("volThreshF":-1})");
    // The flag only decides whether "active" is written; all other keys stay the same.
    EXPECT_EQ(compact(v.writeJson(false)).toStdString(),
              R"({"chords":false,"chordsMaxInterval":9,"chordsMaxTones":3,"chordsOnlyDurMin":8,)"
              R"("chordsOnlyLongDur":true,"instrGroup":"INSTRGROUP_NEUTRAL1","maxPitch":108,"minPitch":21,)"
              R"("volThreshF":-1})");
    EXPECT_TRUE(v.writeJson(true).toObject().value("minPitch").isDouble());
}

// An unknown group is written as an empty name instead of failing. Reading an empty name gives the
// default group, so group 9 would come back as 2.
TEST(RecogJson, GroupOutsideTheTableWritesEmptyName)
{
    VoiceRecogSettings v;
    v.instrGroup = 9;
    EXPECT_EQ(v.writeJson(false).toObject().value("instrGroup").toString(), "");
    v.instrGroup = 0;
    EXPECT_EQ(v.writeJson(false).toObject().value("instrGroup").toString(), "PIANO");
}

struct JsonCase
{
    const char *name;
    const char *json;
    // It is applied to a default record, so each case lists only the fields that end up different
    // from the defaults.
    std::function<void(VoiceRecogSettings &)> expect; // changes from the defaults
};

void PrintTo(const JsonCase &c, std::ostream *os) { *os << c.name; }

class RecogJsonRead : public ::testing::TestWithParam<JsonCase>
{
};

// Every case is read into settings that differ from the defaults in every
// field, so fields missing from the JSON must come back as defaults.
TEST_P(RecogJsonRead, ReadsFromDefaults)
{
    VoiceRecogSettings v;
    v.active = false;
    v.instrGroup = 0;
    v.minPitch = 1;
    v.maxPitch = 2;
    v.volThreshF = 7.0;
    v.chords = true;
    v.chordsMaxTones = 1;
    v.chordsMaxInterval = 1;
    v.chordsOnlyLongDur = false;
    v.chordsOnlyDurMin = 1;
    const QJsonDocument doc = QJsonDocument::fromJson(GetParam().json);
    // An array at the top level is passed on as it is, because readJson has to treat a value that
    // is no object like an empty object.
    v.readJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    VoiceRecogSettings expected;
    GetParam().expect(expected);
    EXPECT_EQ(v, expected);
}

// A missing key gives the default, but a present value of the wrong type gives zero or false: "90"
// as maxPitch reads as 0, not 108, and 0 for chordsOnlyLongDur reads as false although the default
// is true. The group is the exception, falling back to its default for a wrong type or an unknown
// name. Halves round towards plus infinity: 47.5 gives 48 and -2.5 gives -2, where std::round
// would give -3.
INSTANTIATE_TEST_SUITE_P(
    Table, RecogJsonRead,
    ::testing::Values(
        JsonCase{"empty", "{}", [](VoiceRecogSettings &) {}},
        JsonCase{"noObject", "[1, 2]", [](VoiceRecogSettings &) {}},
        JsonCase{"halfRoundsUp", R"({"minPitch": 47.5})", [](VoiceRecogSettings &e) { e.minPitch = 48; }},
        JsonCase{"negativeHalfRoundsUp", R"({"minPitch": -2.5})", [](VoiceRecogSettings &e) { e.minPitch = -2; }},
        JsonCase{"numberIsNoBool", R"({"chords": 1, "chordsOnlyLongDur": 0})",
                 [](VoiceRecogSettings &e) { e.chordsOnlyLongDur = false; }},
        JsonCase{"stringIsNoNumber", R"({"maxPitch": "90"})", [](VoiceRecogSettings &e) { e.maxPitch = 0; }},
        JsonCase{"neutral4", R"({"instrGroup": "INSTRGROUP_NEUTRAL4"})", [](VoiceRecogSettings &e) { e.instrGroup = 5; }},
        JsonCase{"wind", R"({"instrGroup": "WIND"})", [](VoiceRecogSettings &e) { e.instrGroup = 1; }},
        JsonCase{"unknownGroup", R"({"instrGroup": "Harfe"})", [](VoiceRecogSettings &) {}},
        JsonCase{"emptyGroup", R"({"instrGroup": ""})", [](VoiceRecogSettings &) {}},
        JsonCase{"groupOfWrongType", R"({"instrGroup": 0})", [](VoiceRecogSettings &) {}},
        JsonCase{"everyField",
                 R"({"active": false, "instrGroup": "PIANO", "minPitch": 36, "maxPitch": 84, "volThreshF": 0.5,
                     "chords": true, "chordsMaxTones": 4, "chordsMaxInterval": 12, "chordsOnlyLongDur": false,
                     "chordsOnlyDurMin": 4, "other": 1})",
                 [](VoiceRecogSettings &e) {
                     // The extra key "other" has no counterpart here, since unknown keys are
                     // ignored.
                     e.active = false;
                     e.instrGroup = 0;
                     e.minPitch = 36;
                     e.maxPitch = 84;
                     e.volThreshF = 0.5;
                     e.chords = true;
                     e.chordsMaxTones = 4;
                     e.chordsMaxInterval = 12;
                     e.chordsOnlyLongDur = false;
                     e.chordsOnlyDurMin = 4;
                 }}));

TEST(RecogJson, WrittenSettingsReadBack)
{
    VoiceRecogSettings v;
    v.active = false;
    v.instrGroup = 1;
    v.minPitch = 55;
    v.volThreshF = 0.25;
    v.chords = true;
    v.chordsOnlyDurMin = 2;
    VoiceRecogSettings back;
    back.readJson(v.writeJson(true));
    EXPECT_EQ(back, v);
    // Without "active" the flag reads as its default.
    back.readJson(v.writeJson(false));
    // The first read left this flag false, so true can only come from the reset to defaults.
    EXPECT_TRUE(back.active);
}

TEST(RecogEquality, EveryFieldCounts)
{
    VoiceRecogSettings a;
    VoiceRecogSettings b;
    EXPECT_EQ(a, b);
    b.chordsOnlyDurMin = 16;
    EXPECT_NE(a, b);
    // The doubles are compared by value, so a record with NaN differs from its own copy and even
    // from itself. Code that detects changes with == would see one at every comparison.
    a.volThreshF = kNaN;
    b = a;
    EXPECT_NE(a, b);
    EXPECT_FALSE(a == a);
}

TEST(RecogInstrGroups, NamesAndLookup)
{
    const char *names[] = {"PIANO", "WIND", "INSTRGROUP_NEUTRAL1", "INSTRGROUP_NEUTRAL2", "INSTRGROUP_NEUTRAL3",
                           "INSTRGROUP_NEUTRAL4", "INSTRGROUP_NEUTRAL5"};
    // The position in the list is the group number. Archives store that number and JSON stores the
    // name, so both the order and the spelling are part of the stored formats.
    for (int g = 0; g < 7; ++g) {
        EXPECT_EQ(instrGroupName(g), names[g]) << g;
        EXPECT_EQ(instrGroupFromName(names[g]), g) << g;
    }
    EXPECT_EQ(instrGroupName(7), "");
    EXPECT_EQ(instrGroupName(-1), "");
    EXPECT_EQ(instrName(0), "PIANO");
    EXPECT_EQ(instrName(2), "");
    // The lookup is case-sensitive, and a name it does not find gives the default group 2 instead
    // of an error value.
    EXPECT_EQ(instrGroupFromName("piano"), 2);
    EXPECT_EQ(instrGroupFromName(""), 2);
}

TEST(RecogInstrGroups, MasksAndColours)
{
    // Instrument i sets bit i, so {0, 1} gives 1 + 2 = 3. Bits are combined by OR, so a repeated
    // instrument counts once, and numbers wrap at 32.
    EXPECT_EQ(instrMaskOfList({0, 1}), 3);
    EXPECT_EQ(instrMaskOfList({}), 0);
    EXPECT_EQ(instrMaskOfList({1, 1, 33}), 2); // 33 & 31 = 1
    EXPECT_EQ(instrCountInMask(3), 2);
    // Only bits 0 and 1 stand for instruments. Mask 4 has just bit 2 set and counts as 0, while -1
    // has all bits set and still counts as 2.
    EXPECT_EQ(instrCountInMask(4), 0);
    EXPECT_EQ(instrCountInMask(-1), 2);
    // With both bits set, instrument 1 is preferred to 0, so "first" does not mean the lowest
    // number. A mask without a known instrument gives -1, which callers must check before using it
    // as an index.
    EXPECT_EQ(firstInstrInMask(3), 1);
    EXPECT_EQ(firstInstrInMask(1), 0);
    EXPECT_EQ(firstInstrInMask(0), -1);
    EXPECT_EQ(firstInstrInMask(4), -1);
    EXPECT_EQ(instrColor(0), QColor(0, 128, 255));
    EXPECT_EQ(instrColor(1), QColor(255, 0, 0));
    // 5 is no known instrument and gets black.
    EXPECT_EQ(instrColor(5), QColor(Qt::black));
}

} // namespace
