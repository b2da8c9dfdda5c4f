// The byte records between the program and the sound module: layouts against
// hand-written bytes, and every kind of short or lying record refused.
#include "TestSupport.h"
#include "VltTuneRecords.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace testing::marisco;
using namespace VltTune;

namespace {

// Checks how voice, sound and note-on records turn into bytes and back. A voice record is an
// 11-byte header followed by a sound record, which is 16 bytes of numbers and then three strings
// with a byte count each, so 39 bytes is the smallest. Good records are encoded and compared with
// hand-written hex or decoded again; damaged ones run through a case table in which the decoder
// must answer false. The lambda takes the test names of both case tables from their name member.
const auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Case tables print as their names.
template <typename Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    // The trailing return type drops this template for types without a name member, so other
    // values keep their usual printing.
    return os << c.name;
}

const uchar *bytesOf(const QByteArray &b)
{
    // A view, not a copy: the pointer holds only while the array lives unchanged.
    return reinterpret_cast<const uchar *>(b.constData());
}

// The empty voice record: kind 255, program 0, volume 100, 183, 0, pan 0, no
// channel, bytes 7..10 zero; the sound record 28 bytes, program -1, bank word -256.
const char *const EMPTY_VOICE = "ff 00 64 b7 00 00 00 00000000"
                                "1c000000 ffffffff 00ffffff 00000000 00000000 00000000 00000000";

TEST(VltTuneRecords, EmptyVoiceRecordLayout)
{
    const QByteArray b = VoiceRecord().encode();
    EXPECT_EQ(b.toHex(), hexBytes(EMPTY_VOICE).toHex());
    EXPECT_EQ(b.size(), VOICE_RECORD_MIN_SIZE);
}

TEST(VltTuneRecords, StringsFollowTheNumbersWithTheirByteCounts)
{
    SoundRecord s;
    s.program = 40;
    s.device = "ab";
    s.sample = QString::fromUtf8("ä");
    const QByteArray b = s.encode();
    // The size field counts the whole sound record: 28 bytes with empty strings, plus 2 for "ab"
    // and 2 for the UTF-8 form of one character, gives 32, or 0x20.
    EXPECT_EQ(b.toHex(), hexBytes("20000000 28000000 00ffffff 00000000"
                                  "02000000 6162 02000000 c3a4 00000000")
                             .toHex());
    SoundRecord back;
    ASSERT_TRUE(SoundRecord::decode(bytesOf(b), b.size(), &back));
    EXPECT_EQ(back, s);
}

TEST(VltTuneRecords, VoiceRecordRoundTripKeepsEveryField)
{
    VoiceRecord v;
    v.program7 = 73;
    v.volume = 90;
    v.pan = -64;
    v.setPreferredChannel(10);
    v.moduleChannel = 3;
    v.sound.program = 73;
    v.sound.genericSound = "Flöte";
    const QByteArray b = v.encode();
    VoiceRecord back;
    ASSERT_TRUE(VoiceRecord::decode(bytesOf(b), b.size(), &back));
    EXPECT_EQ(back, v);
    // Pan is one signed byte: -64 is stored as 256 - 64 = 192, or 0xc0.
    EXPECT_EQ(uchar(b[5]), 0xc0);
    // Channel 10 goes into the high four bits as 9, and bit 3 says that a channel is set: 0x90 +
    // 0x08.
    EXPECT_EQ(uchar(b[6]), 0x98);
}

struct ChannelCase
{
    const char *name;
    int channel;
    int flags;
    int readBack;
};

class VltTuneRecordsChannel : public ::testing::TestWithParam<ChannelCase>
{
};

// Without the 0x08 bit channel 1 would look like no channel, as its high four bits are 0. Numbers
// outside 1 to 16 store 0 and read back as 0.
TEST_P(VltTuneRecordsChannel, FlagsCarryThePreferredChannel)
{
    const ChannelCase &c = GetParam();
    VoiceRecord v;
    v.setPreferredChannel(c.channel);
    EXPECT_EQ(v.channelFlags, c.flags);
    EXPECT_EQ(v.preferredChannel(), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(Cases, VltTuneRecordsChannel,
                         ::testing::Values(ChannelCase{"none", 0, 0x00, 0}, ChannelCase{"first", 1, 0x08, 1},
                                           ChannelCase{"percussion", 10, 0x98, 10},
                                           ChannelCase{"last", 16, 0xf8, 16}, ChannelCase{"beyond", 17, 0x00, 0},
                                           ChannelCase{"negative", -3, 0x00, 0}),
                         caseName);

TEST(VltTuneRecords, LongStringIsCutAtACharacterBoundary)
{
    SoundRecord s;
    s.device = QString(MAX_STRING_BYTES / 2 + 1, QChar(0xe4)); // two bytes each in UTF-8
    const QByteArray b = s.encode();
    SoundRecord back;
    ASSERT_TRUE(SoundRecord::decode(bytesOf(b), b.size(), &back));
    // One character more than fits was given, so exactly one must go, whole. With a limit of 255,
    // say, 128 characters need 256 bytes and 127 remain.
    EXPECT_EQ(back.device.size(), MAX_STRING_BYTES / 2);
    EXPECT_LE(b.size(), RECORD_CAPACITY);
}

struct BadCase
{
    const char *name;
    const char *hex;
    int available; // bytes handed to the decoder; -1: all
};

class VltTuneRecordsBad : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(VltTuneRecordsBad, VoiceRecordIsRefused)
{
    const BadCase &c = GetParam();
    const QByteArray b = hexBytes(c.hex);
    VoiceRecord out;
    // Differs from both the default 100 and the 0x64 in the bytes, so a decoder that writes before
    // it refuses is noticed.
    out.volume = 7;
    EXPECT_FALSE(VoiceRecord::decode(bytesOf(b), c.available < 0 ? b.size() : c.available, &out));
    EXPECT_EQ(out.volume, 7); // untouched
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VltTuneRecordsBad,
    ::testing::Values(
        BadCase{"truncatedHeader", "ff 00 64 b7 00 00 00 000000", -1},
        BadCase{"oneByteShort", EMPTY_VOICE, 38},
        BadCase{"otherKind", "fe 00 64 b7 00 00 00 00000000 1c000000 ffffffff 00ffffff 00000000 00000000 00000000 00000000", -1},
        BadCase{"sizeFieldBelowMinimum", "ff 00 64 b7 00 00 00 00000000 1b000000 ffffffff 00ffffff 00000000 00000000 00000000 00000000", -1},
        BadCase{"sizeFieldBeyondBytes", "ff 00 64 b7 00 00 00 00000000 1d000000 ffffffff 00ffffff 00000000 00000000 00000000 00000000", -1},
        BadCase{"hugeSizeField", "ff 00 64 b7 00 00 00 00000000 ffffff7f ffffffff 00ffffff 00000000 00000000 00000000 00000000", -1},
        BadCase{"negativeStringCount", "ff 00 64 b7 00 00 00 00000000 1c000000 ffffffff 00ffffff 00000000 ffffffff 00000000 00000000", -1},
        BadCase{"stringPastSizeField", "ff 00 64 b7 00 00 00 00000000 1c000000 ffffffff 00ffffff 00000000 09000000 00000000 00000000", -1},
        BadCase{"stringsEndBeforeSizeField", "ff 00 64 b7 00 00 00 00000000 1e000000 ffffffff 00ffffff 00000000 00000000 00000000 00000000 0000", -1},
        BadCase{"nothing", "", 0}),
    caseName);

TEST(VltTuneRecords, NullDataIsRefused)
{
    // The length of 100 would be enough for either record, so it is the null pointer that has to
    // cause the refusal.
    EXPECT_FALSE(VoiceRecord::decode(nullptr, 100, nullptr));
    EXPECT_FALSE(SoundRecord::decode(nullptr, 100, nullptr));
}

TEST(VltTuneRecords, NoteOnRecordLayout)
{
    NoteOnRecord r;
    r.voice = 3;
    r.pitch = 69;
    r.velocity = 80;
    r.tuning = -79;
    // The struct's own memory is the record, so member order, widths and padding all count. Tuning
    // -79 appears as b1ff, the low byte first.
    const QByteArray b(reinterpret_cast<const char *>(&r), sizeof r);
    EXPECT_EQ(b.toHex(), hexBytes("0300 45 90 5000 b1ff ffff 0000").toHex());
}

} // namespace
