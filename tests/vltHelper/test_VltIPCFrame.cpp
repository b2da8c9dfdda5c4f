// The command channel's frames: requests and replies against bytes written out
// by hand, what Qt's own stream writes read back through our parser, and the
// malformed payloads and lengths that must end an exchange.
#include "vltHelper/VltIPCFrame.h"

#include <QBuffer>
#include <QDataStream>
#include <gtest/gtest.h>

#include "TestSupport.h"

using testing::marisco::hexBytes;
using namespace VltHelper;

namespace {

VltIPCCommand request(qint32 command, const QVariantList &args)
{
    // The reply fields keep their defaults, as a request payload carries just the command number
    // and its arguments.
    VltIPCCommand c;
    c.command = command;
    c.args = args;
    return c;
}

VltIPCCommand reply(qint32 result, const QVariantList &results)
{
    VltIPCCommand c;
    c.result = result;
    c.results = results;
    return c;
}

// ---------------------------------------------------------------- golden bytes

struct GoldenCase
{
    const char *name;
    // Selects the payload writer, the parser and the pair of fields compared, because a request
    // and a reply share one struct but fill different halves of it.
    bool isRequest;
    VltIPCCommand cmd;
    const char *hex; // the whole frame
};

class VltIPCFrameGolden : public ::testing::TestWithParam<GoldenCase>
{
};

// Length little-endian, payload big-endian; each value as Qt writes a QVariant:
// type, null flag, value.
TEST_P(VltIPCFrameGolden, WrittenAndReadBack)
{
    const GoldenCase &c = GetParam();
    const QByteArray payload = c.isRequest ? vltIPCRequestPayload(c.cmd) : vltIPCReplyPayload(c.cmd);
    // Both sides are turned into spaced hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(vltIPCFrame(payload).toHex(' '), hexBytes(c.hex).toHex(' '));

    VltIPCFrameReader reader;
    QByteArray bytes = hexBytes(c.hex), got;
    // take moves the bytes out of its first argument and hands back the payload without the four
    // length bytes, which is what the parsers expect.
    ASSERT_EQ(reader.take(bytes, got), VltIPCFrameReader::Frame);
    EXPECT_TRUE(bytes.isEmpty());
    VltIPCCommand back;
    ASSERT_TRUE(c.isRequest ? vltIPCParseRequest(got, back) : vltIPCParseReply(got, back));
    if (c.isRequest) {
        EXPECT_EQ(back.command, c.cmd.command);
        EXPECT_EQ(back.args, c.cmd.args);
    } else {
        EXPECT_EQ(back.result, c.cmd.result);
        EXPECT_EQ(back.results, c.cmd.results);
    }
}

// The length counts the payload alone. In VersionReply it is 0x11 = 17: 4 for the result, 4 for
// the count, then 4 for the type, 1 for the null flag and 4 for the int. In OpenFileRequest it is
// 0x2a = 42: 8 for the head, 11 for each one-letter string (4 type, 1 flag, 4 byte length, 2 for
// the UTF-16 unit) and 6 for each bool.
INSTANTIATE_TEST_SUITE_P(
    Frames, VltIPCFrameGolden,
    ::testing::Values(
        GoldenCase{"VersionReply", false, reply(0, {3}),
                   "11 00 00 00  00 00 00 00  00 00 00 01  00 00 00 02 00 00 00 00 03"},
        GoldenCase{"RequestWithoutArgs", true, request(0, {}), "08 00 00 00  00 00 00 00  00 00 00 00"},
        GoldenCase{"OpenFileRequest", true, request(17, {QString("a"), QString("T"), true, true}),
                   "2a 00 00 00  00 00 00 11  00 00 00 04"
                   "  00 00 00 0a 00 00 00 00 02 00 61"
                   "  00 00 00 0a 00 00 00 00 02 00 54"
                   "  00 00 00 01 00 01  00 00 00 01 00 01"},
        GoldenCase{"WindowIdReply", false, reply(0, {QVariant(qulonglong(0x0102030405060708ull))}),
                   "15 00 00 00  00 00 00 00  00 00 00 01  00 00 00 05 00 01 02 03 04 05 06 07 08"},
        GoldenCase{"NegativeResultNoValues", false, reply(-2, {}), "08 00 00 00  ff ff ff fe  00 00 00 00"}),
    [](const ::testing::TestParamInfo<GoldenCase> &i) { return std::string(i.param.name); });

// Every plain value Qt's stream writes reads back the same through our parser.
TEST(VltIPCFrame, PlainValuesOfQtsWriterReadBack)
{
    // The numbers sit at or near the ends of their types or carry a sign, and the last string
    // holds a character outside the 16-bit range, which takes two UTF-16 units. The positions of
    // the null and the empty string matter, as they are checked by index below.
    const QVariantList values{true,
                              false,
                              int(-7),
                              uint(4000000000u),
                              qlonglong(-1234567890123ll),
                              qulonglong(18446744073709551615ull),
                              3.25,
                              QString(),
                              QString(""),
                              QString::fromUtf8("Grüße \xF0\x9D\x84\x9E /tmp/a b.vltx")};
    QByteArray bytes;
    QDataStream ds(&bytes, QIODevice::WriteOnly);
    // Pinning the stream version keeps the bytes the same whichever Qt the test is built with;
    // otherwise the stream uses the newest format of that Qt.
    ds.setVersion(17);
    // A qint32 followed by a list gives the request layout: command, count, then the values one
    // after another.
    ds << qint32(5) << values;
    VltIPCCommand cmd;
    ASSERT_TRUE(vltIPCParseRequest(bytes, cmd));
    EXPECT_EQ(cmd.command, 5);
    // This has to stop the test on a mismatch, because the loop indexes both lists by the expected
    // size.
    ASSERT_EQ(cmd.args.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        // The type is compared separately because QVariant equality may convert between types, so
        // a value of the wrong type could still compare equal.
        EXPECT_EQ(cmd.args[i].userType(), values[i].userType()) << i;
        EXPECT_EQ(cmd.args[i], values[i]) << i;
    }
    // A null and an empty QString compare equal, so the loop cannot tell them apart. On the wire
    // they differ: a null string has the length ff ff ff ff, an empty one has 0.
    EXPECT_TRUE(cmd.args[7].toString().isNull());
    EXPECT_FALSE(cmd.args[8].toString().isNull());
}

// ---------------------------------------------------------------- malformed payloads

struct MalformedCase
{
    const char *name;
    QByteArray payload;
};

class VltIPCFrameMalformed : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(VltIPCFrameMalformed, RefusedAndCommandUntouched)
{
    // The command is filled beforehand so that a parser which stores values before it has accepted
    // the whole payload is caught.
    VltIPCCommand cmd = request(42, {QString("keep")});
    cmd.result = 7;
    EXPECT_FALSE(vltIPCParseRequest(GetParam().payload, cmd));
    // Requests and replies share one layout, a 32-bit number and a list of values, so each payload
    // must be refused by both parsers.
    EXPECT_FALSE(vltIPCParseReply(GetParam().payload, cmd));
    EXPECT_EQ(cmd.command, 42);
    EXPECT_EQ(cmd.args, QVariantList{QString("keep")});
    EXPECT_EQ(cmd.result, 7);
}

QByteArray deeplyNested(int depth)
{
    // A list holding a list holding ...: Qt's reader would recurse once per level.
    QByteArray b = hexBytes("00 00 00 00");
    // Each level adds 9 bytes: a count of 1, type 9 for a list, and a clear null flag. The count
    // of 0 appended at the end closes the innermost list, so a depth of 100000 gives 900008 bytes,
    // still below the frame cap and thus able to arrive in a real frame.
    for (int i = 0; i < depth; ++i)
        b += hexBytes("00 00 00 01  00 00 00 09 00");
    return b + hexBytes("00 00 00 00");
}

// Each payload breaks one rule: the head and count are complete, the count fits the bytes that
// follow, the type is a plain one, the null flag is 0 or 1, values are not cut short, and nothing
// is left over. StringOddLength claims 3 bytes, which cannot be whole UTF-16 units, while
// StringBeyondTheBytes claims an even 0x7ffffffe, so only a comparison with the bytes present can
// refuse it.
INSTANTIATE_TEST_SUITE_P(
    Payloads, VltIPCFrameMalformed,
    ::testing::Values(
        MalformedCase{"Empty", QByteArray()},
        MalformedCase{"HeadCut", hexBytes("00 00 00")},
        MalformedCase{"CountMissing", hexBytes("00 00 00 00  00 00")},
        // Qt's reader would reserve room for four thousand million values.
        MalformedCase{"CountFarBeyondTheBytes", hexBytes("00 00 00 00  ff ff ff ff  00 00 00 02 00 00 00 00 03")},
        MalformedCase{"CountOneTooMany", hexBytes("00 00 00 00  00 00 00 02  00 00 00 02 00 00 00 00 03")},
        MalformedCase{"NestedList", hexBytes("00 00 00 00  00 00 00 01  00 00 00 09 00 00 00 00 00")},
        MalformedCase{"DeeplyNestedLists", deeplyNested(100000)},
        MalformedCase{"Map", hexBytes("00 00 00 00  00 00 00 01  00 00 00 08 00 00 00 00 00")},
        MalformedCase{"ByteArray", hexBytes("00 00 00 00  00 00 00 01  00 00 00 0c 00 00 00 00 01 41")},
        MalformedCase{"InvalidVariant", hexBytes("00 00 00 00  00 00 00 01  00 00 00 00 01 00")},
        MalformedCase{"UserType", hexBytes("00 00 00 00  00 00 00 01  00 00 04 00 00 00 00 00 05 41 42 43 44 00")},
        MalformedCase{"NullFlagTwo", hexBytes("00 00 00 00  00 00 00 01  00 00 00 02 02 00 00 00 03")},
        MalformedCase{"IntCut", hexBytes("00 00 00 00  00 00 00 01  00 00 00 02 00 00 00 03")},
        MalformedCase{"StringOddLength", hexBytes("00 00 00 00  00 00 00 01  00 00 00 0a 00 00 00 00 03 00 61 00")},
        MalformedCase{"StringBeyondTheBytes",
                      hexBytes("00 00 00 00  00 00 00 01  00 00 00 0a 00 7f ff ff fe 00 61")},
        MalformedCase{"ByteLeftOver", hexBytes("00 00 00 00  00 00 00 01  00 00 00 02 00 00 00 00 03  00")}),
    [](const ::testing::TestParamInfo<MalformedCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- gathering frames

struct LengthCase
{
    const char *name;
    const char *hex;
    VltIPCFrameReader::Status status;
};

class VltIPCFrameReaderLength : public ::testing::TestWithParam<LengthCase>
{
};

// A length outside 0..cap is refused from its four bytes alone.
TEST_P(VltIPCFrameReaderLength, JudgedFromTheHeader)
{
    // A fresh reader per case means that no bytes from an earlier header take part in the verdict.
    VltIPCFrameReader reader;
    QByteArray bytes = hexBytes(GetParam().hex), payload;
    EXPECT_EQ(reader.take(bytes, payload), GetParam().status);
}

// Read little-endian as a signed number, 00 00 10 00 is 0x100000 = 1048576, the cap, and is
// accepted and waits for its payload; 01 00 10 00 is one more and is refused. Zero is a complete
// frame with an empty payload here, although the parsers refuse that payload.
INSTANTIATE_TEST_SUITE_P(
    Lengths, VltIPCFrameReaderLength,
    ::testing::Values(LengthCase{"MinusOne", "ff ff ff ff", VltIPCFrameReader::Bad},
                      LengthCase{"MostNegative", "00 00 00 80", VltIPCFrameReader::Bad},
                      LengthCase{"OneAboveTheCap", "01 00 10 00", VltIPCFrameReader::Bad},
                      LengthCase{"Largest", "ff ff ff 7f", VltIPCFrameReader::Bad},
                      LengthCase{"TheCapItself", "00 00 10 00  00", VltIPCFrameReader::NeedMore},
                      LengthCase{"Zero", "00 00 00 00", VltIPCFrameReader::Frame},
                      LengthCase{"HeaderCut", "08 00 00", VltIPCFrameReader::NeedMore}),
    [](const ::testing::TestParamInfo<LengthCase> &i) { return std::string(i.param.name); });

TEST(VltIPCFrameReader, FramesInPiecesAndBackToBack)
{
    const QByteArray a = vltIPCFrame(vltIPCRequestPayload(request(1, {QString("eins")})));
    const QByteArray b = vltIPCFrame(vltIPCRequestPayload(request(2, {})));
    // Frame a has 29 bytes (4 for the length, 8 for the head, 17 for the string) and b has 12, so
    // frames may complete only at indexes 28 and 40.
    const QByteArray all = a + b;

    // Byte by byte: a frame only once its last byte came.
    VltIPCFrameReader reader;
    QList<QByteArray> frames;
    for (int i = 0; i < all.size(); ++i) {
        // Each call passes a single byte, so the reader itself has to keep the partial header and
        // payload between calls.
        QByteArray one = all.mid(i, 1), payload;
        const auto status = reader.take(one, payload);
        ASSERT_NE(status, VltIPCFrameReader::Bad);
        if (status == VltIPCFrameReader::Frame) {
            frames << payload;
            EXPECT_TRUE(i == a.size() - 1 || i == all.size() - 1) << i;
        }
    }
    ASSERT_EQ(frames.size(), 2);
    // Dropping the first four bytes removes the length and leaves the payload.
    EXPECT_EQ(frames[0], a.mid(4));
    EXPECT_EQ(frames[1], b.mid(4));
    // With no frame begun, the same reader can be reused for the device below.
    EXPECT_FALSE(reader.inFrame());

    // From a device holding both: one frame per call, nothing read beyond it.
    QBuffer device;
    device.setData(all);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    QByteArray payload;
    ASSERT_EQ(reader.readFrom(device, payload), VltIPCFrameReader::Frame);
    EXPECT_EQ(payload, a.mid(4));
    // What follows the first frame must stay in the device, where the next call looks for it.
    EXPECT_EQ(device.bytesAvailable(), b.size());
    ASSERT_EQ(reader.readFrom(device, payload), VltIPCFrameReader::Frame);
    EXPECT_EQ(payload, b.mid(4));
    // A drained device means that more bytes are needed, which is not an error.
    EXPECT_EQ(reader.readFrom(device, payload), VltIPCFrameReader::NeedMore);
}

} // namespace
