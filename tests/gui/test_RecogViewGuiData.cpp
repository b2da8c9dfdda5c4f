// The value records of a recognition view's state: their defaults, the byte
// layout of the stored view state against bytes written by hand (in both byte
// orders: the stream operators leave the order alone), the round trip inside
// a project's variant, and damaged records: cut at every offset, lying
// counts, newer versions of each versioned record.
#include "gui/views/RecogViewForschSettings.h"
#include "gui/views/RecogViewGuiData.h"
#include "gui/views/RecogViewSettings.h"
#include "gui/views/RhythmTScaleState.h"
#include "gui/views/ToneEditSettings.h"

#include "SerArchive.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

#include "ArchiveSupport.h"

using namespace testing::marisco;

namespace {

// Bytes written by hand in one byte order, with the offsets of the records'
// version fields noted on the way.
struct Bytes
{
    // The two members stay in this order because the tests build a writer as Bytes w{little, {}},
    // which fills them by position.
    bool little = true;
    QByteArray b;

    // Returns the writer itself, so a chain of calls reads left to right like the layout. The
    // value 1 becomes 01 00 00 00 in little-endian order and 00 00 00 01 in big-endian order.
    Bytes &i32(qint32 v)
    {
        char d[4];
        if (little)
            qToLittleEndian(v, d);
        else
            qToBigEndian(v, d);
        b.append(d, 4);
        return *this;
    }
    // The double's bit pattern is copied into an integer first, so that the byte swap works on
    // whole bits and not on a converted number. 1.0 has the pattern 0x3ff0000000000000 and is
    // written as 00 00 00 00 00 00 f0 3f in little-endian order.
    Bytes &f64(double v)
    {
        quint64 u = 0;
        std::memcpy(&u, &v, 8);
        char d[8];
        if (little)
            qToLittleEndian(u, d);
        else
            qToBigEndian(u, d);
        b.append(d, 8);
        return *this;
    }
    // Takes an int so that callers can pass 0xff without a cast; the low eight bits are what gets
    // stored. One byte has no order, so the little flag plays no part here.
    Bytes &u8(int v)
    {
        b.append(char(v));
        return *this;
    }
    // A vector is its element count as 32 bits followed by the elements, so three doubles take 4 +
    // 24 = 28 bytes and an empty vector takes just the four of its zero count.
    Bytes &doubles(const QVector<double> &v)
    {
        i32(v.size());
        for (double x : v)
            f64(x);
        return *this;
    }
    // The offset of whatever is written next. It has to be taken before the field it is meant to
    // mark; taken afterwards it points behind that field.
    int at() const { return b.size(); }
};

// Offsets of the version fields of the records inside the view state.
struct VersionOffsets
{
    // -1 stands for an offset not noted yet. The tests on counts and versions pick one of these
    // members through a member pointer and overwrite four bytes at that offset.
    int guiData = -1, viewSettings = -1, workRaster = -1, soundSettings = -1, selection = -1, toneEdit = -1;
    // Offsets of the three counts.
    int zoomsCount = -1, intensitiesCount = -1, splitterLength = -1, scrollPosCount = -1;
};

// A record with every field away from its default and vectors of other
// lengths than four and three.
RecogViewGuiData sampleRecord()
{
    // The values here and the bytes in sampleBytes() describe the same record and must be changed
    // together, or the layout tests fail in both byte orders.
    RecogViewGuiData d;
    d.valid = true;
    d.full = false;
    d.displayMode = 3;
    d.audioEditMode = 5;
    d.zooms = {1.5, 0.25, 2.0};
    d.intensities = {100.0, 0.5, 0.7, 0.9};
    d.viewSettings.backgrColored = true;
    d.viewSettings.showTones = false;
    d.viewSettings.workRaster.denominator = 16;
    d.viewSettings.workRaster.triplet = true;
    d.viewSettings.barlinesAlways = true;
    d.soundSettings.mixer = 40;
    d.soundSettings.metronome = false;
    d.soundSettings.tempoF = 0.75;
    d.selection.setBeatMarks({3, 7});
    d.selection.anchorVoice = 1;
    d.selection.anchorTime = CFraction(3, 4);
    d.toneEditSettings.sync = false;
    // The length is given explicitly because the data begins with a zero byte; taken as a C string
    // it would end there and yield an empty array.
    d.splitterState = QByteArray("\x00\xff\x10", 3);
    d.splitTop = 3;
    d.splitBottom = 5;
    d.scrollPos = {12.5};
    return d;
}

// sampleRecord() as the layout has it, written field by field.
QByteArray sampleBytes(bool little, VersionOffsets *offsets = nullptr)
{
    // Filled on each call, whether or not the caller asks for the offsets. For this record they
    // come out as guiData 0, zoomsCount 14, intensitiesCount 42, viewSettings 78, workRaster 93,
    // soundSettings 104, selection 147, toneEdit 179, splitterLength 184 and scrollPosCount 199,
    // with 211 bytes in total.
    VersionOffsets o;
    Bytes w{little, {}};
    o.guiData = w.at();
    // Version 1, valid, full, displayMode and audioEditMode: 4 + 1 + 1 + 4 + 4 = 14 bytes, which
    // puts the zooms count at offset 14.
    w.i32(1).u8(1).u8(0).i32(3).i32(5);
    o.zoomsCount = w.at();
    w.doubles({1.5, 0.25, 2.0});
    o.intensitiesCount = w.at();
    w.doubles({100.0, 0.5, 0.7, 0.9});
    o.viewSettings = w.at();
    // showBackgr .. showTempoCurve with backgrColored on and showTones off.
    w.i32(1).u8(1).u8(1).u8(0).u8(1).u8(1).u8(1).u8(1).u8(0).u8(1).u8(1).u8(0);
    o.workRaster = w.at();
    // The work raster is a record with a version of its own inside the view settings: version,
    // denominator 16 and triplet, nine bytes together. The last two flags of the view settings
    // follow it.
    w.i32(1).i32(16).u8(1);
    w.u8(0).u8(1); // voicesAlways, barlinesAlways
    o.soundSettings = w.at();
    // The mixer value 40 comes after three doubles that the sample leaves at their defaults. The
    // middle one of the three flag bytes is the metronome, switched off here, and tempoF closes
    // the record.
    w.i32(1).f64(0.7).f64(1.0).f64(1.0).i32(40).u8(1).u8(0).u8(0).f64(0.75);
    o.selection = w.at();
    // After the version and one more integer come the number of beat marks, 2, and the marks 3 and
    // 7; then the anchor voice 1 and the anchor time 3/4 as numerator and denominator.
    w.i32(1).i32(1).i32(2).i32(3).i32(7).i32(1).i32(3).i32(4);
    o.toneEdit = w.at();
    w.i32(1).u8(0);
    o.splitterLength = w.at();
    // QDataStream writes a byte array as a 32-bit length and the raw bytes, so the zero and 0xff
    // pass through unescaped.
    w.i32(3).u8(0x00).u8(0xff).u8(0x10);
    w.i32(3).i32(5);
    o.scrollPosCount = w.at();
    w.doubles({12.5});
    if (offsets)
        *offsets = o;
    return w.b;
}

// The order is set after initArchiveStream() so that the requested one has the last word. The
// check behind the operator proves that writing the record, nested parts included, hands the
// stream back in the same order.
QByteArray writeWithOperator(const RecogViewGuiData &d, QDataStream::ByteOrder order)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    s.setByteOrder(order);
    s << d;
    EXPECT_EQ(s.byteOrder(), order);
    return bytes;
}

// The stream's status after reading; *atEnd whether every byte was read.
QDataStream::Status readWithOperator(const QByteArray &bytes, RecogViewGuiData &d,
                                     QDataStream::ByteOrder order = QDataStream::LittleEndian, bool *atEnd = nullptr)
{
    // The status is returned rather than checked here, because the damage tests expect a failure.
    // A good status does not rule out surplus bytes, which is why atEnd is reported separately.
    QDataStream s(bytes);
    initArchiveStream(s);
    s.setByteOrder(order);
    s >> d;
    EXPECT_EQ(s.byteOrder(), order);
    if (atEnd)
        *atEnd = s.atEnd();
    return s.status();
}

// As the project file holds the view state: a variant on a little-endian
// stream of version 17.
QByteArray storeVariant(const QVariant &v)
{
    // serVariant() serves both directions and takes its variant by non-const reference, hence the
    // copy of the constant argument. The archive's second argument selects writing here and
    // reading in loadVariant().
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    QVariant copy = v;
    serVariant(ar, copy);
    return bytes;
}

// A record of a newer version leaves this function as a WrongVersionException, so the caller then
// gets neither a status nor a value in atEnd.
QDataStream::Status loadVariant(const QByteArray &bytes, QVariant &v, bool *atEnd = nullptr)
{
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    serVariant(ar, v);
    if (atEnd)
        *atEnd = s.atEnd();
    return s.status();
}

// The variant header of the type: id 1024 (the first user type), null flag
// 0, the counted name with its zero.
QByteArray variantHeader()
{
    // The header is 4 + 1 + 4 + 17 = 26 bytes. The name has 16 letters; its length of 17 counts
    // the closing zero, which the QByteArray picks up from the end of the literal.
    Bytes w{true, {}};
    w.i32(1024).u8(0).i32(17);
    w.b += QByteArray("RecogViewGuiData", 17);
    return w.b;
}

// Comparing field by field makes a failure name the field that differs. The comparison of the
// whole records at the end checks that their own operator agrees.
void expectSameFields(const RecogViewGuiData &a, const RecogViewGuiData &b)
{
    EXPECT_EQ(a.valid, b.valid);
    EXPECT_EQ(a.full, b.full);
    EXPECT_EQ(a.displayMode, b.displayMode);
    EXPECT_EQ(a.audioEditMode, b.audioEditMode);
    EXPECT_EQ(a.zooms, b.zooms);
    EXPECT_EQ(a.intensities, b.intensities);
    EXPECT_TRUE(a.viewSettings == b.viewSettings);
    EXPECT_TRUE(a.soundSettings == b.soundSettings);
    EXPECT_TRUE(a.selection == b.selection);
    EXPECT_TRUE(a.toneEditSettings == b.toneEditSettings);
    EXPECT_EQ(a.splitterState, b.splitterState);
    EXPECT_EQ(a.splitTop, b.splitTop);
    EXPECT_EQ(a.splitBottom, b.splitBottom);
    EXPECT_EQ(a.scrollPos, b.scrollPos);
    EXPECT_TRUE(a == b);
}

class RegisteredTypes : public ::testing::Environment
{
public:
    // GoogleTest runs this before the first test, so the type is known by name when a variant
    // holding it is written or read.
    void SetUp() override { RecogViewGuiData::registerMetaType(); }
};
// The initializer runs during static initialization, early enough for the environment to be known
// before the tests start. GoogleTest takes ownership of the object, so it must not be deleted
// here.
const auto *const s_registered = ::testing::AddGlobalTestEnvironment(new RegisteredTypes);

// ---------------------------------------------------------------- RecogViewSettings

// The flags in the order of the archive; the work raster sits between the
// eleventh and the twelfth.
struct Flag
{
    const char *name;
    // A member pointer lets one loop read or compare a flag in whichever settings object it is
    // applied to.
    bool RecogViewSettings::*member;
    bool byDefault;
};
// The position in this table decides which stored byte a test flips, so a new flag belongs at the
// place it has in the archive. With a changed number of flags before the raster, the limit of 11
// in the offset calculation changes too.
const Flag kFlags[] = {{"showBackgr", &RecogViewSettings::showBackgr, true},
                       {"backgrColored", &RecogViewSettings::backgrColored, false},
                       {"showOnsets", &RecogViewSettings::showOnsets, false},
                       {"showBeat", &RecogViewSettings::showBeat, true},
                       {"showBarNumbers", &RecogViewSettings::showBarNumbers, true},
                       {"showBarLines", &RecogViewSettings::showBarLines, true},
                       {"showBeatLines", &RecogViewSettings::showBeatLines, true},
                       {"showTones", &RecogViewSettings::showTones, true},
                       {"showBlobs", &RecogViewSettings::showBlobs, true},
                       {"showMusicAccents", &RecogViewSettings::showMusicAccents, true},
                       {"showTempoCurve", &RecogViewSettings::showTempoCurve, false},
                       {"voicesAlways", &RecogViewSettings::voicesAlways, false},
                       {"barlinesAlways", &RecogViewSettings::barlinesAlways, false}};

// 26 bytes: version 1, eleven flags, the raster with its own version 1, denominator 8 and no
// triplet, then the last two flags. The integers are little-endian, so these bytes fit just that
// order.
QByteArray defaultSettingsBytes()
{
    return QByteArray::fromHex("01000000" "0100000101010101010100" "01000000" "08000000" "00" "0000");
}

TEST(RecogViewSettings, DefaultsWriteTheHandWrittenBytes)
{
    RecogViewSettings s;
    for (const Flag &f : kFlags)
        EXPECT_EQ(s.*f.member, f.byDefault) << f.name;
    EXPECT_EQ(s.workRaster.denominator, 8);
    EXPECT_FALSE(s.workRaster.triplet);
    // Both sides are compared as spaced hex text, so that a mismatch prints readable bytes.
    EXPECT_EQ(storeArchive(s).toHex(' ').toStdString(), defaultSettingsBytes().toHex(' ').toStdString());
}

// Each flag byte of the archive flipped reads into exactly its own field.
TEST(RecogViewSettings, EachStoredFlagByteReadsIntoItsFieldAndCountsForEquality)
{
    const RecogViewSettings defaults;
    // Worked offsets: showTempoCurve, index 10, is byte 14; voicesAlways, index 11, is byte 4 + 20
    // = 24; barlinesAlways, index 12, is byte 25, the last of the 26.
    for (int i = 0; i < int(std::size(kFlags)); ++i) {
        // Flags 0..10 right after the version; the last two after the raster's nine bytes.
        const int at = 4 + (i < 11 ? i : i + 9);
        QByteArray bytes = defaultSettingsBytes();
        // A flag is switched on with 7 instead of 1, which also requires the reader to take a
        // nonzero byte as true.
        bytes[at] = kFlags[i].byDefault ? 0 : 7;
        RecogViewSettings read;
        ASSERT_EQ(loadArchive(read, bytes), QDataStream::Ok) << kFlags[i].name;
        for (const Flag &f : kFlags)
            EXPECT_EQ(read.*f.member, f.member == kFlags[i].member ? !f.byDefault : f.byDefault)
                << kFlags[i].name << " flipped, " << f.name << " read";
        EXPECT_TRUE(read != defaults) << kFlags[i].name;
    }
    // The raster is not in the flag table, so its part in the comparison and its way through the
    // archive are checked separately.
    RecogViewSettings raster;
    raster.workRaster.triplet = true;
    EXPECT_TRUE(raster != defaults);
    RecogViewSettings read;
    ASSERT_EQ(loadArchive(read, storeArchive(raster)), QDataStream::Ok);
    EXPECT_TRUE(read == raster);
}

TEST(RecogViewSettings, TheUnstoredRecordsHaveTheirDefaults)
{
    const RecogViewForschSettings f;
    EXPECT_EQ(f.pitchCorridors, 0);
    EXPECT_FALSE(f.pitchPathes);
    EXPECT_FALSE(f.sampleMeas);
    EXPECT_EQ(f.sampleMeasInd, 0);
    EXPECT_EQ(f.sampleMeasScale, 1.0);
    EXPECT_FALSE(f.markers);

    const RhythmTScaleState r;
    EXPECT_EQ(r.shown, 0);
    EXPECT_EQ(r.barStart, CFraction(0, 1));
    EXPECT_EQ(r.barEnd, CFraction(1, 1));
    EXPECT_EQ(r.pitchLow, 60);
    EXPECT_EQ(r.pitchHigh, 60);
    EXPECT_TRUE(r.gridTimes.isEmpty());
    EXPECT_TRUE(r.markTimes.isEmpty());

    // Unlike the two records above, this one has an archive form: version 1 and one byte for sync,
    // five bytes in all.
    ToneEditSettings t;
    EXPECT_TRUE(t.sync);
    EXPECT_EQ(storeArchive(t).toHex().toStdString(), "0100000001");
    ToneEditSettings off;
    off.sync = false;
    EXPECT_FALSE(t == off);
    EXPECT_TRUE(t != off);
    ToneEditSettings read;
    // Reads bytes written by hand instead of the writer's output, so a mistake shared by writer
    // and reader cannot cancel itself out.
    ASSERT_EQ(loadArchive(read, QByteArray::fromHex("0100000000")), QDataStream::Ok);
    EXPECT_TRUE(read == off);
}

// ---------------------------------------------------------------- layout

TEST(RecogViewGuiData, DefaultRecordAndItsBytes)
{
    const RecogViewGuiData d;
    EXPECT_FALSE(d.valid);
    EXPECT_FALSE(d.full);
    // The view's own defaults: the recognition mode, the tone audio-edit mode,
    // tone area over score as 2 to 1.
    EXPECT_EQ(d.displayMode, 2);
    EXPECT_EQ(d.audioEditMode, 4);
    EXPECT_EQ(d.splitTop, 2);
    EXPECT_EQ(d.splitBottom, 1);
    EXPECT_TRUE(d.zooms.isEmpty() && d.intensities.isEmpty() && d.scrollPos.isEmpty());
    EXPECT_TRUE(d.splitterState.isEmpty());
    EXPECT_TRUE(d.selection.isEmpty());

    Bytes w{true, {}};
    // Version 1, both flags off, modes 2 and 4, then the empty zooms and intensities, each reduced
    // to its zero count.
    w.i32(1).u8(0).u8(0).i32(2).i32(4).i32(0).i32(0);
    w.b += defaultSettingsBytes();
    w.i32(1).f64(0.7).f64(1.0).f64(1.0).i32(100).u8(1).u8(1).u8(0).f64(1.0);
    // The empty selection takes five integers, while the sample with its two beat marks takes
    // eight: the length of this record depends on its content.
    w.i32(1).i32(0).i32(0).i32(0).i32(1);
    w.i32(1).u8(1);
    // A null byte array is QDataStream's length 0xffffffff without bytes.
    w.i32(-1).i32(2).i32(1).i32(0);
    EXPECT_EQ(writeWithOperator(d, QDataStream::LittleEndian).toHex(' ').toStdString(),
              w.b.toHex(' ').toStdString());
}

class RecogViewGuiDataLayout : public ::testing::TestWithParam<QDataStream::ByteOrder>
{};

// Writing and reading are each held against the same bytes, not against one another. A round trip
// alone would also pass if both sides swapped two fields in the same way.
TEST_P(RecogViewGuiDataLayout, WritesAndReadsTheHandWrittenBytesInTheStreamsOrder)
{
    const QDataStream::ByteOrder order = GetParam();
    const QByteArray want = sampleBytes(order == QDataStream::LittleEndian);
    EXPECT_EQ(writeWithOperator(sampleRecord(), order).toHex(' ').toStdString(), want.toHex(' ').toStdString());
    RecogViewGuiData read;
    bool atEnd = false;
    ASSERT_EQ(readWithOperator(want, read, order, &atEnd), QDataStream::Ok);
    EXPECT_TRUE(atEnd);
    expectSameFields(read, sampleRecord());
}

INSTANTIATE_TEST_SUITE_P(Orders, RecogViewGuiDataLayout,
                         ::testing::Values(QDataStream::LittleEndian, QDataStream::BigEndian),
                         [](const ::testing::TestParamInfo<QDataStream::ByteOrder> &i) {
                             // GoogleTest appends this to the test's name, where letters and
                             // digits are allowed; the enumerator's printed number would say less.
                             return std::string(i.param == QDataStream::LittleEndian ? "Little" : "Big");
                         });

// ---------------------------------------------------------------- inside a project's variant

struct RoundTripCase
{
    const char *name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // The record is thus built inside the running test, not while the cases are being registered.
    RecogViewGuiData (*make)();
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of the struct's raw bytes.
void PrintTo(const RoundTripCase &c, std::ostream *os) { *os << c.name; }

class RecogViewGuiDataRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(RecogViewGuiDataRoundTrip, AVariantInAProjectStreamReadsBackFieldByField)
{
    const RecogViewGuiData d = GetParam().make();
    const QByteArray bytes = storeVariant(QVariant::fromValue(d));
    ASSERT_TRUE(bytes.startsWith(variantHeader()));
    // Starts out without a type, so the type checked below can come from nowhere but the stored
    // name.
    QVariant v;
    bool atEnd = false;
    ASSERT_EQ(loadVariant(bytes, v, &atEnd), QDataStream::Ok);
    EXPECT_TRUE(atEnd);
    // Stops the test on a mismatch, since qvariant_cast would hand back a default record for a
    // foreign type and bury the cause under field differences.
    ASSERT_EQ(v.userType(), qMetaTypeId<RecogViewGuiData>());
    expectSameFields(qvariant_cast<RecogViewGuiData>(v), d);
    // Variants of the type compare by value.
    EXPECT_EQ(v, QVariant::fromValue(d));
    RecogViewGuiData other = d;
    // The changed copy guards against a comparison that calls any two variants of the type equal;
    // one extra element in the last field has to be enough.
    other.scrollPos << 1.0;
    EXPECT_NE(v, QVariant::fromValue(other));
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecogViewGuiDataRoundTrip,
    ::testing::Values(RoundTripCase{"Sample", sampleRecord},
                      RoundTripCase{"Default", [] { return RecogViewGuiData(); }},
                      RoundTripCase{"EmptyAndLongVectors",
                                    [] {
                                        // Counts of 0, 9 and 6 in place of the sample's 3, 4 and
                                        // 1, so that no fixed vector length can be built into the
                                        // reader.
                                        RecogViewGuiData d = sampleRecord();
                                        d.zooms.clear();
                                        // Parentheses give nine elements of 0.125; braces would
                                        // make a list of the two numbers 9 and 0.125.
                                        d.intensities = QVector<double>(9, 0.125);
                                        d.scrollPos = {0.0, -3.5, 1e300, 7.0, 8.0, 9.0};
                                        return d;
                                    }},
                      // Not valid, yet every field is read (the view ignores it).
                      RoundTripCase{"NotValidButFull",
                                    [] {
                                        // The sample and the default record both have full
                                        // switched off, so this is the case that carries a true
                                        // value of it through the stream. It also takes selected
                                        // tones through, where the sample has beat marks.
                                        RecogViewGuiData d = sampleRecord();
                                        d.valid = false;
                                        d.full = true;
                                        QVector<RecogSelTone> tones{{0, 2}, {1, 5}};
                                        d.selection.setTones(tones);
                                        return d;
                                    }}),
    [](const ::testing::TestParamInfo<RoundTripCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- damaged records

RecogViewGuiData sentinel()
{
    // The values differ from the default record and from the sample, so a target that was reset
    // shows up just as one that was partly filled.
    RecogViewGuiData d;
    d.valid = true;
    d.zooms = {42.0};
    d.splitTop = 77;
    return d;
}

TEST(RecogViewGuiData, ARecordCutAtAnyOffsetFailsAndLeavesTheTargetAlone)
{
    const QByteArray full = sampleBytes(true);
    const QByteArray header = variantHeader();
    // Runs from the empty input to one byte short of the 211, so cuts fall inside fields as well
    // as exactly between two records. The complete length is left out because it reads
    // successfully.
    for (int n = 0; n < full.size(); ++n) {
        RecogViewGuiData d = sentinel();
        EXPECT_NE(readWithOperator(full.left(n), d), QDataStream::Ok) << "cut at " << n;
        EXPECT_TRUE(d == sentinel()) << "cut at " << n;

        // The variant behaves differently from the plain operator: its former value is not kept,
        // and a failed read leaves it invalid. The header stays whole, so the failure comes from
        // the record and not from an unknown type.
        QVariant v = QVariant::fromValue(sentinel());
        EXPECT_NE(loadVariant(header + full.left(n), v), QDataStream::Ok) << "cut at " << n;
        EXPECT_FALSE(v.isValid()) << "cut at " << n;
    }
}

struct BadCount
{
    const char *name;
    // A member pointer instead of a number, because the offset is known only after sampleBytes()
    // has filled the struct.
    int VersionOffsets::*at;
    // The raw value put at that offset. The tests for newer versions reuse this struct and store a
    // version number here.
    qint32 count;
};

void PrintTo(const BadCount &c, std::ostream *os) { *os << c.name; }

class RecogViewGuiDataBadCount : public ::testing::TestWithParam<BadCount>
{};

TEST_P(RecogViewGuiDataBadCount, FailsWithoutAllocatingOrFillingAnything)
{
    const BadCount &c = GetParam();
    VersionOffsets o;
    QByteArray bytes = sampleBytes(true, &o);
    // Overwrites the four bytes in place, so the record keeps its length and all else in it stays
    // valid. The little-endian write matches the bytes requested from sampleBytes() above.
    qToLittleEndian(c.count, bytes.data() + o.*c.at);
    RecogViewGuiData d = sentinel();
    // Negative counts are expected to end in the same status as those that are too large, not in
    // an empty vector.
    EXPECT_EQ(readWithOperator(bytes, d), QDataStream::ReadPastEnd);
    EXPECT_TRUE(d == sentinel());
    QVariant v = QVariant::fromValue(sentinel());
    EXPECT_NE(loadVariant(variantHeader() + bytes, v), QDataStream::Ok);
    EXPECT_FALSE(v.isValid());
}

// 40 intensities need 320 bytes where 165 are left after the count, and two scroll positions need
// 16 where 8 are left, so the check must be against the bytes remaining and not against a fixed
// limit. For 0x7fffffff doubles the size in bytes no longer fits into 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Counts, RecogViewGuiDataBadCount,
    ::testing::Values(BadCount{"HugeZooms", &VersionOffsets::zoomsCount, 0x7fffffff},
                      BadCount{"NegativeZooms", &VersionOffsets::zoomsCount, -1},
                      BadCount{"HugeIntensities", &VersionOffsets::intensitiesCount, 0x7fffffff},
                      BadCount{"IntensitiesBeyondTheBytesLeft", &VersionOffsets::intensitiesCount, 40},
                      BadCount{"HugeSplitterState", &VersionOffsets::splitterLength, 0x7ffffffe},
                      BadCount{"HugeScrollPos", &VersionOffsets::scrollPosCount, 0x7fffffff},
                      BadCount{"NegativeScrollPos", &VersionOffsets::scrollPosCount, -2},
                      BadCount{"ScrollPosOneBeyondTheEnd", &VersionOffsets::scrollPosCount, 2}),
    [](const ::testing::TestParamInfo<BadCount> &i) { return std::string(i.param.name); });

class RecogViewGuiDataNewer : public ::testing::TestWithParam<BadCount>
{};

// Read by Qt's variant code, the newer version reaches the reader of the
// project as the exception; the operator alone marks the stream corrupt.
TEST_P(RecogViewGuiDataNewer, RaisesWrongVersionThroughTheVariant)
{
    const BadCount &c = GetParam();
    VersionOffsets o;
    QByteArray bytes = sampleBytes(true, &o);
    // For the nested records this leaves the outer version at 1, so reading starts normally and
    // meets the newer version partway through.
    qToLittleEndian(c.count, bytes.data() + o.*c.at);
    RecogViewGuiData d = sentinel();
    EXPECT_EQ(readWithOperator(bytes, d), QDataStream::ReadCorruptData);
    EXPECT_TRUE(d == sentinel());
    QVariant v = QVariant::fromValue(sentinel());
    EXPECT_THROW(loadVariant(variantHeader() + bytes, v), WrongVersionException);
    // The next variant read on the thread is not blamed for it.
    QVariant next;
    // An error still pending from the read that threw would make this undamaged record fail or
    // throw as well.
    EXPECT_EQ(loadVariant(storeVariant(QVariant::fromValue(sampleRecord())), next), QDataStream::Ok);
    EXPECT_TRUE(qvariant_cast<RecogViewGuiData>(next) == sampleRecord());
}

// Each record is written with version 1, so 2 is the nearest version that must be refused;
// 0x7fffffff covers the far end of the range.
INSTANTIATE_TEST_SUITE_P(Records, RecogViewGuiDataNewer,
                         ::testing::Values(BadCount{"ViewState", &VersionOffsets::guiData, 2},
                                           BadCount{"ViewSettings", &VersionOffsets::viewSettings, 2},
                                           BadCount{"WorkRaster", &VersionOffsets::workRaster, 2},
                                           BadCount{"SoundSettings", &VersionOffsets::soundSettings, 2},
                                           BadCount{"Selection", &VersionOffsets::selection, 2},
                                           BadCount{"ToneEditSettings", &VersionOffsets::toneEdit, 0x7fffffff}),
                         [](const ::testing::TestParamInfo<BadCount> &i) { return std::string(i.param.name); });

} // namespace
