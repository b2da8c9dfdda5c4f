// The archive checked byte for byte against hand-written layouts.
#include "SerArchive.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestSupport.h"

using testing::marisco::hexBytes;

namespace {

// Runs fn on a storing archive over an empty array and returns what it wrote. The second
// constructor argument selects storing, the third sets the byte order of the stream to little
// endian.
QByteArray store(const std::function<void(SerArchive &)> &fn)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    fn(ar);
    return bytes;
}

// Loads from the bytes; returns the stream's status afterwards.
QDataStream::Status load(const QByteArray &bytes, const std::function<void(SerArchive &)> &fn)
{
    // A stream made from a constant byte array can only read. Its status keeps the first error, so
    // one look at the end covers all the reads of fn.
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    fn(ar);
    return s.status();
}

struct ScalarCase
{
    // Also becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    std::function<void(SerArchive &)> write;
    // The expected bytes in the order of the stream; spaces only group the fields.
    const char *hex;
};

// GoogleTest finds this by its name and parameter types when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ScalarCase &c, std::ostream *os) { *os << c.name; }

class ArchiveScalarLayout : public ::testing::TestWithParam<ScalarCase>
{
};

TEST_P(ArchiveScalarLayout, WritesExpectedBytes)
{
    // Both sides are compared as spaced hex text, so a failure shows readable bytes.
    EXPECT_EQ(store(GetParam().write).toHex(' '), hexBytes(GetParam().hex).toHex(' ')) << GetParam().name;
}

// Numbers are stored low byte first. The narrowing calls keep the low bits: 40000 is 0x9c40 and
// becomes 40 9c, 200 becomes c8. A string starts with its length in bytes, not characters, so "Ab"
// has 4, followed by two bytes per character; a null string is the length ffffffff alone.
// Containers start with a 32-bit count of elements, so an empty vector still takes 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveScalarLayout,
    ::testing::Values(
        ScalarCase{"byte", [](SerArchive &a) { char c = char(0xfe); serBYTE(a, c); }, "fe"},
        ScalarCase{"boolTrue", [](SerArchive &a) { bool b = true; serBool(a, b); }, "01"},
        ScalarCase{"boolInt32", [](SerArchive &a) { bool b = true; serBoolInt32(a, b); }, "01000000"},
        ScalarCase{"int32", [](SerArchive &a) { qint32 i = -2; serInt32(a, i); }, "feffffff"},
        ScalarCase{"short", [](SerArchive &a) { qint16 i = 0x1234; serSHORT(a, i); }, "3412"},
        ScalarCase{"ushort", [](SerArchive &a) { quint16 i = 0xfffe; serUShort(a, i); }, "feff"},
        ScalarCase{"intAsShort", [](SerArchive &a) { qint32 i = 40000; serIntAsShort(a, i); }, "409c"},
        ScalarCase{"intAsByte", [](SerArchive &a) { qint32 i = 200; serIntAsByte(a, i); }, "c8"},
        ScalarCase{"double", [](SerArchive &a) { double d = 1.5; serDouble(a, d); }, "000000000000f83f"},
        ScalarCase{"float", [](SerArchive &a) { float f = 1.5f; serFloat(a, f); }, "0000c03f"},
        ScalarCase{"string", [](SerArchive &a) { QString s = "Ab"; serString(a, s); }, "0400000041006200"},
        ScalarCase{"nullString", [](SerArchive &a) { QString s; serString(a, s); }, "ffffffff"},
        ScalarCase{"byteArray", [](SerArchive &a) { QByteArray b("xy"); serByteArray(a, b); }, "020000007879"},
        ScalarCase{"margins", [](SerArchive &a) { QMargins m(1, 2, 3, -1); serMargins(a, m); },
                   "01000000 02000000 03000000 ffffffff"},
        ScalarCase{"version8", [](SerArchive &a) { quint8 v = 3; serVersion8(a, v); }, "03"},
        ScalarCase{"version32", [](SerArchive &a) { qint32 v = 7; serVersion32(a, v); }, "07000000"},
        ScalarCase{"writeOnly", [](SerArchive &a) { serBYTEO(a, 5); serSHORTO(a, -1); serInt32O(a, 0x01020304); },
                   "05ffff04030201"},
        ScalarCase{"emptyVector", [](SerArchive &a) { std::vector<double> v; serVectorDouble(a, v); }, "00000000"},
        ScalarCase{"nestedVector",
                   [](SerArchive &a) {
                       // Each inner vector carries its own count: the outer count 2, then 3 with
                       // three doubles, then 0 with nothing after it, 36 bytes in all.
                       std::vector<std::vector<double>> v{{1.0, 2.0, -0.5}, {}};
                       serVectorVectorDouble(a, v);
                   },
                   "02000000 03000000 000000000000f03f 0000000000000040 000000000000e0bf 00000000"},
        ScalarCase{"qvectorBool", [](SerArchive &a) { QVector<bool> v{true, false}; serQVectorBool(a, v); },
                   "020000000100"},
        ScalarCase{"vectorFloat", [](SerArchive &a) { std::vector<float> v{2.0f}; serVectorFloat(a, v); },
                   "0100000000000040"}),
    [](const ::testing::TestParamInfo<ScalarCase> &info) { return std::string(info.param.name); });

TEST(Archive, NarrowIntegersSignExtendOnLoad)
{
    qint32 b = 0, s = 0;
    // The value 200 does not survive the way back: c8 is read as a signed byte, 200 - 256 = -56.
    // In the same way 40000 returns as 40000 - 65536 = -25536.
    EXPECT_EQ(load(hexBytes("c8"), [&](SerArchive &a) { serIntAsByte(a, b); }), QDataStream::Ok);
    EXPECT_EQ(b, -56);
    load(hexBytes("409c"), [&](SerArchive &a) { serIntAsShort(a, s); });
    EXPECT_EQ(s, -25536);
}

TEST(Archive, BoolReadsAnyNonZeroAsTrue)
{
    bool b = false, c = false;
    load(hexBytes("02"), [&](SerArchive &a) { serBool(a, b); });
    // The four bytes are the number 256, whose lowest byte is 0. A reader that looked only at the
    // first byte would get false.
    load(hexBytes("00010000"), [&](SerArchive &a) { serBoolInt32(a, c); });
    EXPECT_TRUE(b);
    EXPECT_TRUE(c);
}

TEST(Archive, PrecisionIsRestoredAfterTheCall)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    SerArchive ar(&s, true, true);
    // Set to the opposite of what the call needs: at single precision the stream would write a
    // double in 4 bytes. The 8 bytes show that serDouble switches the precision, the check after
    // them that it switches back.
    s.setFloatingPointPrecision(QDataStream::SinglePrecision);
    double d = 0.1;
    serDouble(ar, d);
    EXPECT_EQ(bytes.size(), 8);
    EXPECT_EQ(s.floatingPointPrecision(), QDataStream::SinglePrecision);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    float f = 0.1f;
    serFloat(ar, f);
    // The 8 bytes of the double plus 4 for the float, although the stream now stands at double
    // precision.
    EXPECT_EQ(bytes.size(), 12);
    EXPECT_EQ(s.floatingPointPrecision(), QDataStream::DoublePrecision);
}

TEST(Archive, ByteOrderIsSetOnlyWhenAsked)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // With false as the third argument the archive leaves the stream as it is, and a new
    // QDataStream is big endian, so 1 is written as 00000001.
    SerArchive ar(&s, true, false);
    EXPECT_EQ(s.byteOrder(), QDataStream::BigEndian);
    qint32 i = 1;
    serInt32(ar, i);
    EXPECT_EQ(bytes.toHex(), QByteArray("00000001"));
    // The order is set on the stream and not kept in the archive, so from here on it holds for
    // every archive that uses this stream.
    SerArchive ar2(&s, true, true);
    EXPECT_EQ(s.byteOrder(), QDataStream::LittleEndian);
}

TEST(Archive, StreamVersionIs17)
{
    QDataStream s;
    initArchiveStream(s);
    // This number selects how Qt encodes its own types in the stream. A different one could change
    // the stored bytes without any change in the archive's code.
    EXPECT_EQ(s.version(), 17);
}

// One stored version met by a program of a given version. wide chooses between the 32-bit and the
// 8-bit function, and expect counts only where nothing is thrown.
struct VersionCase
{
    const char *name;
    bool wide;
    qint32 current;
    const char *stored;
    bool throws;
    qint32 expect;
};

void PrintTo(const VersionCase &c, std::ostream *os) { *os << c.name; }

class ArchiveVersionRule : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(ArchiveVersionRule, ComparesAndKeepsStoredVersion)
{
    const VersionCase &c = GetParam();
    qint32 result = 0;
    bool threw = false;
    try {
        load(hexBytes(c.stored), [&](SerArchive &a) {
            if (c.wide) {
                // The variable goes in with the program's own version and comes out with the
                // stored one, which tells the loading code which layout follows.
                qint32 v = c.current;
                serVersion32(a, v);
                result = v;
            } else {
                quint8 v = quint8(c.current);
                serVersion8(a, v);
                // Reached only when the stored version was accepted; a newer one leaves through
                // the exception, and result stays 0.
                result = v;
            }
        });
    } catch (const WrongVersionException &e) {
        threw = true;
        EXPECT_STREQ(e.what(), "WrongVersionException");
    }
    EXPECT_EQ(threw, c.throws);
    if (!c.throws) {
        EXPECT_EQ(result, c.expect);
    }
}

// Equal and older versions load, newer ones throw. The 8-bit version is unsigned: c8 is 200 and
// newer than 3, while as a signed byte it would be -56 and pass as older. The 32-bit version is
// signed: fbffffff is -5 and passes as older than 1.
INSTANTIATE_TEST_SUITE_P(Table, ArchiveVersionRule,
                         ::testing::Values(VersionCase{"same8", false, 1, "01", false, 1},
                                           VersionCase{"older8", false, 1, "00", false, 0},
                                           VersionCase{"newer8", false, 1, "02", true, 0},
                                           VersionCase{"unsigned8", false, 3, "c8", true, 0},
                                           VersionCase{"signed32", true, 1, "fbffffff", false, -5},
                                           VersionCase{"newer32", true, 1, "02000000", true, 0}),
                         [](const ::testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.name); });

TEST(Archive, RoundTripOfNestedVectorsKeepsShape)
{
    // Empty vectors stand at several depths, because each must come back as an empty element and
    // not disappear.
    std::vector<std::vector<std::vector<std::vector<double>>>> v4{{{{1.0}, {}}, {}}, {}};
    std::vector<std::vector<int>> vi{{1, 2}, {}, {3}};
    QVector<double> qd{0.25, -1.0};
    QVector<int> qi{7};
    const QByteArray bytes = store([&](SerArchive &a) {
        serVector4Double(a, v4);
        serVectorVectorInt(a, vi);
        serQVectorDouble(a, qd);
        serQVectorInt(a, qi);
    });
    // The stream holds no names or types for these containers, so loading must call the same
    // functions in the same order as storing.
    decltype(v4) v4b;
    decltype(vi) vib;
    QVector<double> qdb;
    QVector<int> qib;
    EXPECT_EQ(load(bytes,
                   [&](SerArchive &a) {
                       serVector4Double(a, v4b);
                       serVectorVectorInt(a, vib);
                       serQVectorDouble(a, qdb);
                       serQVectorInt(a, qib);
                   }),
              QDataStream::Ok);
    EXPECT_EQ(v4b, v4);
    EXPECT_EQ(vib, vi);
    EXPECT_EQ(qdb, qd);
    EXPECT_EQ(qib, qi);
}

TEST(Archive, SkipRawDataOnlyWhenLoading)
{
    // When storing, a skip writes no filler bytes, so a layout with a gap has to write that gap
    // itself.
    const QByteArray bytes = store([](SerArchive &a) { a.skipRawData(4); });
    EXPECT_TRUE(bytes.isEmpty());
    qint32 i = 0;
    load(hexBytes("aabbccdd 05000000"), [&](SerArchive &a) {
        a.skipRawData(4);
        // A negative count moves nothing. If it stepped back, the number would be read from the
        // wrong bytes and not come out as 5.
        a.skipRawData(-3);
        serInt32(a, i);
    });
    EXPECT_EQ(i, 5);
}

// ---- variants: only what the program stores loads

// Stands in for the GUI's voice state: a registered user type of that name whose
// stream operators go through the archive (version, then the flag).
struct StandInUserData
{
    bool expanded = false;
};

// Leaves the byte order alone: the archive that stores the variant has already set it on this same
// stream, and a change here would remain after the call.
QDataStream &operator<<(QDataStream &s, const StandInUserData &d)
{
    SerArchive ar(&s, true, false);
    serInt32O(ar, 1);
    // serBool takes a reference it may write to, so the constant object needs a copy.
    bool e = d.expanded;
    serBool(ar, e);
    return s;
}

QDataStream &operator>>(QDataStream &s, StandInUserData &d)
{
    SerArchive ar(&s, false, false);
    // Holds the newest version this reader knows; a stored version above 1 makes serVersion32
    // throw before the flag is read.
    qint32 version = 1;
    serVersion32(ar, version);
    serBool(ar, d.expanded);
    return s;
}

// Registers the type on the first call only and returns the same id afterwards. The stream
// operators need their own registration, since without them QVariant could not save or load the
// value.
int standInType()
{
    static const int id = [] {
        const int t = qRegisterMetaType<StandInUserData>("VoiceValuesUserData");
        qRegisterMetaTypeStreamOperators<StandInUserData>("VoiceValuesUserData");
        return t;
    }();
    return id;
}

// The user type's header: type id 1024, null flag 0, the name with its zero.
const char *kVoiceDataHeader = "00040000 00 14000000 566f69636556616c7565735573657244617461 00";

TEST(ArchiveVariant, InvalidAndStoredUserTypeRoundTrip)
{
    QVariant none;
    const QByteArray noneBytes = store([&](SerArchive &a) { serVariant(a, none); });
    // An invalid variant is type id 0 followed by a null flag of 1, with no value after it.
    EXPECT_EQ(noneBytes.toHex(' '), hexBytes("00000000 01").toHex(' '));
    // Starts with a valid value, so the load has to clear it to pass.
    QVariant back(5);
    EXPECT_EQ(load(noneBytes, [&](SerArchive &a) { serVariant(a, back); }), QDataStream::Ok);
    EXPECT_FALSE(back.isValid());

    StandInUserData d;
    d.expanded = true;
    // This constructor copies the object behind the pointer, so the variant does not depend on d.
    QVariant v(standInType(), &d);
    const QByteArray bytes = store([&](SerArchive &a) { serVariant(a, v); });
    // The operator's own output follows the header: version 1 in four bytes, then the flag in one.
    EXPECT_EQ(bytes.toHex(), (hexBytes(kVoiceDataHeader) + hexBytes("01000000 01")).toHex());
    QVariant loaded;
    EXPECT_EQ(load(bytes, [&](SerArchive &a) { serVariant(a, loaded); }), QDataStream::Ok);
    // An assertion that stops the test, because the cast below is valid only if the variant really
    // holds this type.
    ASSERT_EQ(loaded.userType(), standInType());
    EXPECT_TRUE(static_cast<const StandInUserData *>(loaded.constData())->expanded);
}

struct VariantCase
{
    const char *name;
    // Bytes and not hex text, because one case is joined from two pieces.
    QByteArray bytes;
    QDataStream::Status status;
};

void PrintTo(const VariantCase &c, std::ostream *os) { *os << c.name; }

class ArchiveVariantRefused : public ::testing::TestWithParam<VariantCase>
{
};

// Any other variant fails the read and loads nothing, however small the input:
// no count inside it sizes an allocation.
TEST_P(ArchiveVariantRefused, FailsAndLeavesTheVariantInvalid)
{
    // Registered first, so that a case with the accepted name fails for the damage it describes
    // and not because the type is unknown.
    standInType();
    // Starts valid, so a refused load must reset the variant and not merely leave it untouched.
    QVariant v(7);
    EXPECT_EQ(load(GetParam().bytes, [&](SerArchive &a) { serVariant(a, v); }), GetParam().status);
    EXPECT_FALSE(v.isValid());
}

// Two kinds of failure are told apart: corrupt means the bytes are there but not accepted, cut
// means that the input ends inside a field.
const auto kVariantCorrupt = QDataStream::ReadCorruptData;
const auto kVariantCut = QDataStream::ReadPastEnd;

// A refused type counts as corrupt before its value is read, so the huge element counts have no
// effect. hugeName is also corrupt and not cut, although only one byte follows its length: the
// length itself is refused. nameWithoutZero has the right 20 bytes but ends in ff where the
// closing zero belongs. cutInValue passes the whole header and ends after two of the four version
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveVariantRefused,
    ::testing::Values(
        // QString, a plain value the program never stores in a variant
        VariantCase{"string", hexBytes("0a000000 00 02000000 7800"), kVariantCorrupt},
        // QVariantList of 2^32 - 1 elements in 9 bytes
        VariantCase{"listOfHugeCount", hexBytes("09000000 00 ffffffff"), kVariantCorrupt},
        // QPolygonF claiming 2^28 points; a damaged file found by fuzzing
        VariantCase{"polygonOfHugeCount", hexBytes("56000000 00 00000010 0000"), kVariantCorrupt},
        VariantCase{"fuzzedPolygon", hexBytes("5600000000000100603000018311"), kVariantCorrupt},
        VariantCase{"otherUserType", hexBytes("00040000 00 04000000 466f6f00"), kVariantCorrupt},
        VariantCase{"storedNameUnregistered",
                    hexBytes("00040000 00 11000000 5265636f6756696577477569446174610001000000"), kVariantCorrupt},
        VariantCase{"nameWithoutZero",
                    hexBytes("00040000 00 14000000 566f69636556616c7565735573657244617461ff"), kVariantCorrupt},
        VariantCase{"hugeName", hexBytes("00040000 00 ffffff7f 41"), kVariantCorrupt},
        VariantCase{"cutInTypeId", hexBytes("000400"), kVariantCut},
        VariantCase{"cutInName", hexBytes("00040000 00 14000000 566f6963"), kVariantCut},
        VariantCase{"cutInValue", hexBytes(kVoiceDataHeader) + hexBytes("0100"), kVariantCut}),
    [](const ::testing::TestParamInfo<VariantCase> &i) { return std::string(i.param.name); });

// Counts from a damaged file must never size an allocation or a loop.
struct BadCountCase
{
    const char *name;
    const char *hex;
};

void PrintTo(const BadCountCase &c, std::ostream *os) { *os << c.name; }

class ArchiveBadCount : public ::testing::TestWithParam<BadCountCase>
{
};

TEST_P(ArchiveBadCount, FailsCleanlyWithEmptyContainer)
{
    // Both containers start with an element, so a failed load has to empty them.
    std::vector<double> v{1.0};
    std::vector<std::vector<float>> vv{{1.0f}};
    const QByteArray bytes = hexBytes(GetParam().hex);
    EXPECT_EQ(load(bytes, [&](SerArchive &a) { serVectorDouble(a, v); }), QDataStream::ReadPastEnd);
    EXPECT_TRUE(v.empty());
    // The same bytes are now read as a vector of vectors, where the smallest element is a 4-byte
    // count and not an 8-byte double. The count check has to hold for both sizes.
    EXPECT_EQ(load(bytes, [&](SerArchive &a) { serVectorVectorFloat(a, vv); }), QDataStream::ReadPastEnd);
    EXPECT_TRUE(vv.empty());
}

// In oneTooMany the count 2 is followed by only 5 bytes. Two doubles would need 16, and two inner
// vectors at least 8 for their counts, so both loads fail. A count of ffffffff is an error here,
// unlike the length of a null string.
INSTANTIATE_TEST_SUITE_P(Table, ArchiveBadCount,
                         ::testing::Values(
                             // 12 bytes claiming 2^30 doubles
                             BadCountCase{"huge", "00000040 0000000000000000"},
                             BadCountCase{"negative", "ffffffff 0000000000000000"},
                             BadCountCase{"truncatedCount", "0100"},
                             BadCountCase{"oneTooMany", "02000000 0000000000"}),
                         [](const ::testing::TestParamInfo<BadCountCase> &info) { return std::string(info.param.name); });

TEST(ArchiveDeath, WriteOnlyFunctionsOnLoadingArchiveEndTheProgram)
{
    // Enough bytes for any of the three calls, so a short input cannot be the cause of the exit.
    const QByteArray bytes(8, '\0');
    // EXPECT_EXIT runs the call in a child process and checks its exit code and error output, so
    // the end of the program does not end the test run. A storing-only function takes its value by
    // copy and could not return a loaded one, hence the hard stop.
    EXPECT_EXIT(load(bytes, [](SerArchive &a) { serInt32O(a, 1); }), ::testing::ExitedWithCode(1),
                "serInt32O - Storing mode not active");
    EXPECT_EXIT(load(bytes, [](SerArchive &a) { serBYTEO(a, 1); }), ::testing::ExitedWithCode(1),
                "serBYTEO - Storing mode not active");
    EXPECT_EXIT(load(bytes, [](SerArchive &a) { serSHORTO(a, 1); }), ::testing::ExitedWithCode(1),
                "serSHORTO - Storing mode not active");
}

} // namespace
