/*
 * Checks the byte layout in which a tone carpet is stored and what loading does with good,
 * cancelled and damaged data. The helpers store() and load() run the same serialize() method over
 * a memory stream, once in each direction, so a test can compare the bytes with a hand-written
 * layout and feed them back. Loading has to be all or nothing: after a cancel or an error the
 * carpet keeps its old content. The stream status tells the two apart, as it stays Ok on a cancel.
 */
#include "CBackgrWorkProt.h"
#include "SerArchive.h"
#include "TestSupport.h"
#include "wave/CToneCarpet.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using testing::marisco::hexBytes;

// Records each reported value and refuses on the n-th call, which is recorded too. With n = 2 the
// first call leaves 1 and continues, the second leaves 0 and cancels.
class CancelAfter : public CBackgrWorkProt
{
public:
    explicit CancelAfter(int n) : left(n) {}
    bool report(double value) override
    {
        reports.push_back(value);
        return --left > 0;
    }
    int left;
    std::vector<double> reports;
};

QByteArray store(CToneCarpet &c, CBackgrWorkProt *prot = nullptr, bool *result = nullptr)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QDataStream s(&buf);
    initArchiveStream(s);
    // The first flag chooses the direction: true stores, and load() passes false.
    SerArchive ar(&s, true, true);
    const bool ok = c.serialize(ar, prot);
    if (result)
        *result = ok;
    return bytes;
}

bool load(CToneCarpet &c, const QByteArray &bytes, QDataStream::Status *status = nullptr,
          CBackgrWorkProt *prot = nullptr)
{
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    const bool ok = c.serialize(ar, prot);
    if (status)
        *status = s.status();
    return ok;
}

// Sets both channels, the step and the third partial code; the other partials keep the values of a
// new entry. The code 130 is the 82 in kPartials.
CToneCarpetEntry entry(quint8 a0, quint8 o0, quint8 a1, quint8 o1, qint16 step)
{
    CToneCarpetEntry e;
    e.amplCode[0] = a0;
    e.onsetCode[0] = o0;
    e.amplCode[1] = a1;
    e.onsetCode[1] = o1;
    e.harmonicCodes[2] = 130;
    e.toneStep = step;
    return e;
}

const char *kPartials = "fe 7f 82 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f";

TEST(CToneCarpetArchive, MonoLayout)
{
    CToneCarpet c;
    c.setNumSamples(2);
    c.samples()[1].entries = {entry(200, 150, 0, 0, 485)};
    // Channel count, sample count, then an entry count per sample, 0 and 1 here, all 32-bit
    // little-endian. The entry has c8 = 200, 96 = 150, the partials and the step 485 = 0x01e5 as
    // e5 01.
    const QByteArray expected = hexBytes("01 00 00 00  02 00 00 00  00 00 00 00  01 00 00 00  c8 96")
        + hexBytes(kPartials) + hexBytes("e5 01");
    EXPECT_EQ(store(c).toHex(' '), expected.toHex(' '));  // 18 bytes per entry

    CToneCarpet back;
    // Starts with the other channel count, so the load has to overwrite it.
    back.setNumChan(2);
    ASSERT_TRUE(load(back, expected));
    EXPECT_EQ(back.numChan(), 1);
    EXPECT_EQ(back.numSamples(), 2);
    ASSERT_EQ(back.samples()[1].entries.size(), 1u);
    const CToneCarpetEntry &e = back.samples()[1].entries[0];
    EXPECT_EQ(std::memcmp(&e, &c.samples()[1].entries[0], sizeof e), 0);
    EXPECT_EQ(e.amplCode[1], 0);   // mono entries keep code 0 on the right
    EXPECT_EQ(e.onsetCode[1], 0);
    EXPECT_TRUE(e.isMono());
}

TEST(CToneCarpetArchive, StereoLayoutAndRoundTrip)
{
    CToneCarpet c;
    c.setNumChan(2);
    c.setNumSamples(1);
    c.samples()[0].entries = {entry(200, 150, 180, 127, -3), entry(130, 127, 140, 128, 879)};
    // With two channels the codes go out as amplitude and onset of the left, then of the right.
    // The step is signed: -3 becomes fd ff, and 879 = 0x036f becomes 6f 03.
    const QByteArray expected = hexBytes("02 00 00 00  01 00 00 00  02 00 00 00  c8 96 b4 7f")
        + hexBytes(kPartials) + hexBytes("fd ff  82 7f 8c 80") + hexBytes(kPartials) + hexBytes("6f 03");
    const QByteArray bytes = store(c);
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));  // 20 code bytes and the step per entry
    CToneCarpet back;
    ASSERT_TRUE(load(back, bytes));
    EXPECT_EQ(back.numChan(), 2);
    ASSERT_EQ(back.samples()[0].entries.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&back.samples()[0].entries[i], &c.samples()[0].entries[i], 22), 0) << i;
    EXPECT_EQ(store(back), bytes);
}

TEST(CToneCarpetArchive, ProgressAndCancel)
{
    CToneCarpet c;
    c.setNumSamples(4);
    CancelAfter all(100);
    bool ok = false;
    const QByteArray bytes = store(c, &all, &ok);
    EXPECT_TRUE(ok);
    // A report comes before each sample as index / count, so 1.0 is not reported.
    EXPECT_EQ(all.reports, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    CancelAfter two(2);
    store(c, &two, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(two.reports.size(), 2u);

    CToneCarpet back;
    CancelAfter one(1);
    QDataStream::Status status;
    EXPECT_FALSE(load(back, bytes, &status, &one));
    EXPECT_EQ(status, QDataStream::Ok);  // cancelled, not damaged
    EXPECT_EQ(back.numSamples(), 1);     // and nothing taken over
}

struct DamagedCase
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const DamagedCase &c, std::ostream *os)
{
    *os << c.name;
}

class CToneCarpetDamaged : public ::testing::TestWithParam<DamagedCase>
{
};

// A damaged file fails without a crash, without a huge allocation, and leaves
// the carpet as it was.
TEST_P(CToneCarpetDamaged, FailsAndKeepsTheCarpet)
{
    // The old content differs from a new carpet in channels, samples and entries, so a partial
    // takeover would show.
    CToneCarpet c;
    c.setNumChan(2);
    c.setNumSamples(3);
    c.samples()[2].entries = {entry(200, 150, 180, 127, 7)};
    QDataStream::Status status;
    EXPECT_FALSE(load(c, GetParam().bytes, &status));
    EXPECT_NE(status, QDataStream::Ok);
    EXPECT_EQ(c.numChan(), 2);
    EXPECT_EQ(c.numSamples(), 3);
    ASSERT_EQ(c.samples()[2].entries.size(), 1u);
    EXPECT_EQ(c.samples()[2].entries[0].toneStep, 7);
}

// The counts in the file cannot be believed: "entryCountHuge" declares 0x10000000 entries with two
// bytes behind it. "entryTruncated" ends 6 bytes into a 22-byte stereo entry, and "sampleMissing"
// lacks the entry count of its second sample.
INSTANTIATE_TEST_SUITE_P(
    Files, CToneCarpetDamaged,
    ::testing::Values(
        DamagedCase{"empty", QByteArray()},
        DamagedCase{"channelsZero", hexBytes("00 00 00 00  00 00 00 00")},
        DamagedCase{"channelsThree", hexBytes("03 00 00 00  00 00 00 00")},
        DamagedCase{"sampleCountHuge", hexBytes("01 00 00 00  ff ff ff 7f  00 00 00 00")},
        DamagedCase{"sampleCountNegative", hexBytes("01 00 00 00  ff ff ff ff")},
        DamagedCase{"entryCountHuge", hexBytes("01 00 00 00  01 00 00 00  00 00 00 10  c8 96")},
        DamagedCase{"entryTruncated", hexBytes("02 00 00 00  01 00 00 00  01 00 00 00  c8 96 b4 7f fe 7f")},
        DamagedCase{"sampleMissing", hexBytes("01 00 00 00  02 00 00 00  00 00 00 00")}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return std::string(info.param.name); });

} // namespace
