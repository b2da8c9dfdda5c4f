// The WAVE reader and the dispatcher: sample rules, chunk walking, every message
// of the reader contract, progress and cancel, and damaged headers.
#include "wave/CWaveFileIO.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSupport.h"
#include "wave/CAudioFileIO.h"

using namespace audiotest;
using testing::marisco::makeTempDir;

namespace {

const QString prefixOf(const QString &path) { return QString("Fehler beim Laden der Datei '%1'").arg(path); }

// Owns the pools that a read returns. It relies on the reader to leave null or a real pool in each
// pointer, since readWave() fills both with an invalid address first.
struct ReadResult
{
    bool ok = false;
    QString msg;
    CWavePool *p1 = nullptr;
    CWavePool *p2 = nullptr;
    ~ReadResult()
    {
        delete p1;
        delete p2;
    }
};

void readWave(ReadResult &r, const QString &path, bool separate, CBackgrWorkProt *prot = nullptr)
{
    // Stale pointers must be cleared by the reader before any work.
    r.p1 = reinterpret_cast<CWavePool *>(0x1);
    r.p2 = reinterpret_cast<CWavePool *>(0x1);
    r.ok = CWaveFileIO::createWavePoolFromWaveFile(path, separate, r.p1, r.p2, r.msg, prot);
}

// The cast to qint16 and then to quint16 keeps the two's complement bits, so -1 is written as ff
// ff.
QByteArray pcm16(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += le16(quint16(qint16(v)));
    return b;
}

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray b;
    for (float v : values) {
        // Writes the bytes in little-endian order whatever the host's order is, as WAVE requires.
        char raw[4];
        qToLittleEndian(v, raw);
        b += QByteArray(raw, 4);
    }
    return b;
}

class WaveReader : public ::testing::Test
{
protected:
    QString dir = makeTempDir("wave");
};

} // namespace

// ---- sample rules -------------------------------------------------------------

struct SampleCase
{
    const char *name;
    QByteArray fmt;
    QByteArray data;
    // True asks for one pool per channel, false for a single mixed pool.
    bool separate;
    std::vector<float> first;
    // Empty means that no second pool may be returned, as for mono files and for mixed stereo.
    std::vector<float> second;
};
void PrintTo(const SampleCase &c, std::ostream *os) { *os << c.name; }

class WaveSamples : public WaveReader, public ::testing::WithParamInterface<SampleCase>
{
};

TEST_P(WaveSamples, ConvertsByTheRules)
{
    const SampleCase &c = GetParam();
    const QString path = writeFile(dir, "s.wav", riffWave(chunk("fmt ", c.fmt) + chunk("data", c.data)));
    ReadResult r;
    readWave(r, path, c.separate);
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    // On success the message holds the bare prefix; a reason is added only on failure.
    EXPECT_EQ(r.msg, prefixOf(path));
    ASSERT_NE(r.p1, nullptr);
    EXPECT_EQ(r.p1->sampleRate, 8000);
    EXPECT_EQ(r.p1->samples, c.first);
    if (c.second.empty()) {
        EXPECT_EQ(r.p2, nullptr);
    } else {
        ASSERT_NE(r.p2, nullptr);
        EXPECT_EQ(r.p2->sampleRate, 8000);
        EXPECT_EQ(r.p2->samples, c.second);
    }
}

// 8-bit samples are unsigned around 128, so ff gives 127 / 128 = 0.9921875. The two depths round
// the stereo mean differently. For 16 bits, -3 and 0 give -1, toward zero. For 8 bits, the bytes 1
// and 2 give 1, which is -127 after subtracting 128, so the mean goes down. Floats pass unclipped,
// as -1.5 shows. With a corrected block align of 4, the values 2, 4, 6, 8 form two frames with the
// means 3 and 7.
INSTANTIATE_TEST_SUITE_P(
    Table, WaveSamples,
    ::testing::Values(
        SampleCase{"pcm8Mono", fmtBody(1, 1, 8000, 1, 8), QByteArray("\x00\x80\xff", 3), false,
                   {-1.0f, 0.0f, 0.9921875f}, {}},
        SampleCase{"pcm16Mono", fmtBody(1, 1, 8000, 2, 16), pcm16({-32768, 32767, 0, -1}), false,
                   {-1.0f, 0.999969482421875f, 0.0f, -1.0f / 32768}, {}},
        SampleCase{"pcm16StereoMeanTruncatesTowardZero", fmtBody(1, 2, 8000, 4, 16), pcm16({-3, 0, 3, 0}), false,
                   {-1.0f / 32768, 1.0f / 32768}, {}},
        SampleCase{"pcm16StereoSeparate", fmtBody(1, 2, 8000, 4, 16), pcm16({-3, 0, 100, -32768}), true,
                   {-3.0f / 32768, 100.0f / 32768}, {0.0f, -1.0f}},
        SampleCase{"pcm8StereoMeanRoundsDown", fmtBody(1, 2, 8000, 2, 8), QByteArray("\x01\x02\xff\x00", 4), false,
                   {-127.0f / 128, -1.0f / 128}, {}},
        SampleCase{"pcm8StereoSeparate", fmtBody(1, 2, 8000, 2, 8), QByteArray("\x01\x02", 2), true,
                   {-127.0f / 128}, {-126.0f / 128}},
        SampleCase{"floatMonoAsIs", fmtBody(3, 1, 8000, 4, 32), floats({0.25f, -1.5f}), false, {0.25f, -1.5f}, {}},
        SampleCase{"floatStereoMean", fmtBody(3, 2, 8000, 8, 32), floats({0.5f, 0.25f}), false, {0.375f}, {}},
        SampleCase{"monoSeparateGivesOnePool", fmtBody(1, 1, 8000, 2, 16), pcm16({16384}), true, {0.5f}, {}},
        // Block align 0 or too small is taken as the frame size of the format.
        SampleCase{"blockAlignZeroCorrected", fmtBody(1, 2, 8000, 0, 16), pcm16({2, 4, 6, 8}), false,
                   {3.0f / 32768, 7.0f / 32768}, {}},
        SampleCase{"blockAlignSmallCorrected", fmtBody(1, 2, 8000, 2, 16), pcm16({2, 4, 6, 8}), false,
                   {3.0f / 32768, 7.0f / 32768}, {}}));

// ---- chunk walking ----------------------------------------------------------

struct LayoutCase
{
    const char *name;
    QByteArray chunks;
};
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class WaveLayout : public WaveReader, public ::testing::WithParamInterface<LayoutCase>
{
};

// Whatever surrounds the two needed chunks, the result must be the same two samples.
TEST_P(WaveLayout, FindsFormatAndData)
{
    const QString path = writeFile(dir, "l.wav", riffWave(GetParam().chunks));
    ReadResult r;
    readWave(r, path, false);
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(r.p1->samples, (std::vector<float>{0.5f, -0.5f}));
}

const QByteArray kFmt = chunk("fmt ", fmtBody(1, 1, 8000, 2, 16));
// 16384 / 32768 is 0.5, so these two samples read as 0.5 and -0.5.
const QByteArray kData = chunk("data", pcm16({16384, -16384}));

// "dataBeforeFmt" shows that the data search must not simply go on from behind the format chunk.
// In "fmt18" and "fmt40" the chunk is longer than the 16 bytes the format needs, and the rest has
// to be stepped over. The three bytes at the end of "trailingBytesIgnored" are too short for a
// chunk header.
INSTANTIATE_TEST_SUITE_P(
    Table, WaveLayout,
    ::testing::Values(
        LayoutCase{"plain", kFmt + kData}, LayoutCase{"listBeforeFmt", chunk("LIST", "INFOabcd") + kFmt + kData},
        LayoutCase{"chunkBetween", kFmt + chunk("fact", le32(2)) + kData},
        LayoutCase{"dataBeforeFmt", kData + kFmt},
        // An odd-sized chunk is followed directly by the next header, no pad byte.
        LayoutCase{"oddChunkNoPad", chunk("junk", "abc") + kFmt + kData},
        LayoutCase{"fmt18", chunk("fmt ", fmtBody(1, 1, 8000, 2, 16) + le16(0)) + kData},
        LayoutCase{"fmt40", chunk("fmt ", fmtBody(1, 1, 8000, 2, 16) + QByteArray(24, '\x07')) + kData},
        LayoutCase{"trailingBytesIgnored", kFmt + kData + QByteArray("xyz")}));

// ---- failures ------------------------------------------------------------------

struct FailCase
{
    const char *name;
    QByteArray file;
    const char *reason;
};
void PrintTo(const FailCase &c, std::ostream *os) { *os << c.name; }

class WaveFailure : public WaveReader, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(WaveFailure, AppendsReasonAndReturnsNoPools)
{
    const FailCase &c = GetParam();
    const QString path = writeFile(dir, "f.wav", c.file);
    // Both modes are tried, because the separate mode has a second pointer to clear and the
    // message must not depend on the mode.
    for (bool separate : {false, true}) {
        ReadResult r;
        readWave(r, path, separate);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.msg, prefixOf(path) + QString::fromUtf8(c.reason));
        EXPECT_EQ(r.p1, nullptr);
        EXPECT_EQ(r.p2, nullptr);
    }
}

// Explicit lengths keep the zero bytes inside the RIFF headers. The chunk size 0xfffffff0 would be
// -16 as a signed number and send the walk backwards; it must end the search instead. A sample
// rate or data size with the top bit set does read as negative. "oneByteOf16Bit" holds no complete
// frame, and "dataPastEnd" declares 6 bytes where 4 follow. A block align above the frame size is
// refused, whereas a smaller one is corrected.
INSTANTIATE_TEST_SUITE_P(
    Table, WaveFailure,
    ::testing::Values(
        FailCase{"empty", QByteArray(), ": Fehler beim Lesen des RIFF-Chunks."},
        FailCase{"short", QByteArray("RIFF\0\0\0\0WAV", 11), ": Fehler beim Lesen des RIFF-Chunks."},
        FailCase{"notRiff", QByteArray("RIFX\0\0\0\0WAVE", 12) + kFmt + kData, ": RIFF-Chunk nicht gefunden."},
        FailCase{"notWave", QByteArray("RIFF\0\0\0\0AVI ", 12) + kFmt + kData, ": Datei enhält keine WAV-Daten."},
        FailCase{"noFmt", riffWave(kData), ": Fehler beim Suchen des Format-Chunks."},
        FailCase{"chunkSizePastEnd", riffWave(chunk("LIST", "abcd", 0xfffffff0u) + kFmt + kData),
                 ": Fehler beim Suchen des Format-Chunks."},
        FailCase{"fmtTruncated", riffWave(chunk("fmt ", fmtBody(1, 1, 8000, 2, 16).left(10))),
                 ": Fehler beim Lesen des Formats."},
        FailCase{"extensible", riffWave(chunk("fmt ", fmtBody(0xfffe, 1, 8000, 2, 16)) + kData),
                 ": Ungültiges WAV-Format."},
        FailCase{"sixChannels", riffWave(chunk("fmt ", fmtBody(1, 6, 8000, 12, 16)) + kData),
                 ": Ungültiges WAV-Format. Anzahl Kanäle der Datei ist 6, muss aber 1 (Mono) oder 2 (Stereo) sein."},
        FailCase{"zeroChannels", riffWave(chunk("fmt ", fmtBody(1, 0, 8000, 2, 16)) + kData),
                 ": Ungültiges WAV-Format. Anzahl Kanäle der Datei ist 0, muss aber 1 (Mono) oder 2 (Stereo) sein."},
        FailCase{"pcm24", riffWave(chunk("fmt ", fmtBody(1, 1, 8000, 3, 24)) + kData),
                 ": Ungültiges WAV-Format. Bittiefe der Datei (PCM) ist 24, muss aber 8 oder 16 sein."},
        FailCase{"float64", riffWave(chunk("fmt ", fmtBody(3, 1, 8000, 8, 64)) + kData),
                 ": Ungültiges WAV-Format. Bittiefe der Datei (IEEE_FLOAT) ist 64, muss aber 32 sein."},
        FailCase{"rateZero", riffWave(chunk("fmt ", fmtBody(1, 1, 0, 2, 16)) + kData), ": Ungültige Sample-Rate 0."},
        FailCase{"rateNegative", riffWave(chunk("fmt ", fmtBody(1, 1, 0x80000000u, 2, 16)) + kData),
                 ": Ungültige Sample-Rate -2147483648."},
        FailCase{"blockAlignTooLarge", riffWave(chunk("fmt ", fmtBody(1, 2, 8000, 6, 16)) + kData),
                 ": Ungültiges WAV-Format. Blockgröße der Datei ist 6, muss aber 4 sein."},
        FailCase{"noData", riffWave(kFmt + chunk("LIST", "abcd")), ": Fehler beim Suchen des Daten-Chunks."},
        FailCase{"emptyData", riffWave(kFmt + chunk("data", QByteArray())), ": Sample-Anzahl ist 0."},
        FailCase{"oneByteOf16Bit", riffWave(kFmt + chunk("data", "x")), ": Sample-Anzahl ist 0."},
        FailCase{"sizeReadsNegative", riffWave(kFmt + chunk("data", pcm16({1, 2}), 0x80000000u)),
                 ": Sample-Anzahl ist 0."},
        FailCase{"dataPastEnd", riffWave(kFmt + chunk("data", pcm16({1, 2}), 6)), ": Kann Daten nicht lesen."},
        // 44 bytes declaring almost 2 GiB: refused before any pool is sized.
        FailCase{"hugeDeclaredData", riffWave(kFmt + chunk("data", QByteArray(), 0x7ffffff0u)),
                 ": Kann Daten nicht lesen."}));

TEST_F(WaveReader, MissingFileFails)
{
    ReadResult r;
    // The name has a valid suffix, so the failure can only come from opening the file.
    readWave(r, dir + "/none.wav", false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, prefixOf(dir + "/none.wav") + QString::fromUtf8(": Die Datei konnte nicht geöffnet werden."));
    EXPECT_EQ(r.p1, nullptr);
}

// ---- files that sox writes ------------------------------------------------------

TEST_F(WaveReader, SoxStereoSineSeparateAndMixed)
{
    const QString path = sox(dir, "x.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "2", "sine", "440"});
    ASSERT_FALSE(path.isEmpty());
    ReadResult sep;
    readWave(sep, path, true);
    ASSERT_TRUE(sep.ok) << sep.msg.toStdString();
    ASSERT_NE(sep.p2, nullptr);
    // Two seconds at 44100 Hz make 88200 samples in each channel, not in both together.
    EXPECT_EQ(sep.p1->numSamples(), 88200);
    EXPECT_EQ(sep.p2->numSamples(), 88200);
    EXPECT_EQ(sep.p1->sampleRate, 44100);
    float peak = 0;
    for (float v : sep.p1->samples)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.6f); // sox's sine peaks at about 0.7, dithered
    EXPECT_LE(peak, 1.0f);
    ReadResult mixed;
    readWave(mixed, path, false);
    ASSERT_TRUE(mixed.ok);
    EXPECT_EQ(mixed.p2, nullptr);
    ASSERT_EQ(mixed.p1->numSamples(), 88200);
    for (int i = 0; i < 88200; ++i) {
        // The integer mean, truncated toward zero, of the two 16-bit values.
        const int l = int(sep.p1->samples[i] * 32768), r = int(sep.p2->samples[i] * 32768);
        // The comparison can be exact because a 16-bit integer divided by 32768 fits a float
        // without rounding.
        ASSERT_EQ(mixed.p1->samples[i], float((l + r) / 2) / 32768) << i;
    }
}

struct SoxCase
{
    const char *name;
    QStringList format;
    // A null reason marks the formats that must be read; otherwise it is the text expected behind
    // the prefix.
    const char *reason; // nullptr: reads
};
void PrintTo(const SoxCase &c, std::ostream *os) { *os << c.name; }

class WaveSox : public WaveReader, public ::testing::WithParamInterface<SoxCase>
{
};

TEST_P(WaveSox, ReadsOrRefuses)
{
    const SoxCase &c = GetParam();
    const QString path = sox(dir, "s.wav", QStringList{"-r", "22050"} + c.format, {"synth", "0.5", "sine", "300"});
    ASSERT_FALSE(path.isEmpty());
    ReadResult r;
    readWave(r, path, true);
    if (!c.reason) {
        ASSERT_TRUE(r.ok) << r.msg.toStdString();
        // Half a second at 22050 Hz.
        EXPECT_EQ(r.p1->numSamples(), 11025);
        EXPECT_EQ(r.p1->sampleRate, 22050);
    } else {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.msg, prefixOf(path) + QString::fromUtf8(c.reason));
    }
}

// For 24 bits sox writes the extensible header unless told "wavpcm". The same depth is therefore
// refused for two different reasons: by the format tag in "extensible24", and by the bit depth in
// "pcm24".
INSTANTIATE_TEST_SUITE_P(
    Table, WaveSox,
    ::testing::Values(
        SoxCase{"pcm8", {"-c", "1", "-b", "8"}, nullptr}, SoxCase{"pcm16", {"-c", "1", "-b", "16"}, nullptr},
        SoxCase{"float32", {"-c", "2", "-e", "floating-point", "-b", "32", "-t", "wavpcm"}, nullptr},
        SoxCase{"pcm24", {"-c", "1", "-b", "24", "-t", "wavpcm"},
                ": Ungültiges WAV-Format. Bittiefe der Datei (PCM) ist 24, muss aber 8 oder 16 sein."},
        SoxCase{"sixChannels", {"-c", "6", "-b", "16", "-t", "wavpcm"},
                ": Ungültiges WAV-Format. Anzahl Kanäle der Datei ist 6, muss aber 1 (Mono) oder 2 (Stereo) sein."},
        SoxCase{"extensible24", {"-c", "1", "-b", "24"}, ": Ungültiges WAV-Format."}));

// ---- progress and cancel --------------------------------------------------------

TEST_F(WaveReader, ReportsOncePerBlockOfFrames)
{
    // A report comes before each block of 50000 frames and gives the share already done. Exactly
    // 50000 frames thus yield only 0.0, one frame more adds a second report, and 120000 frames
    // take three blocks. The value 1.0 is never reported.
    struct
    {
        int frames;
        std::vector<double> reports;
    } cases[] = {{50000, {0.0}}, {50001, {0.0, 50000.0 / 50001}}, {120000, {0.0, 50000.0 / 120000, 100000.0 / 120000}}};
    for (const auto &c : cases) {
        const QString path = writeFile(dir, "p.wav",
                                       riffWave(kFmt + chunk("data", QByteArray(c.frames * 2, '\x01'))));
        RecordingProt prot;
        ReadResult r;
        readWave(r, path, false, &prot);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.p1->numSamples(), c.frames);
        EXPECT_EQ(prot.values, c.reports) << c.frames;
    }
}

TEST_F(WaveReader, CancelDeletesPoolsAndSaysCancel)
{
    // 120000 frames take three blocks, so the second report comes when 50000 frames are already
    // converted and the work is not yet complete.
    const QString path = writeFile(dir, "c.wav",
                                   riffWave(chunk("fmt ", fmtBody(1, 2, 8000, 4, 16)) +
                                            chunk("data", QByteArray(120000 * 4, '\x01'))));
    RecordingProt prot(2);
    ReadResult r;
    readWave(r, path, true, &prot);
    EXPECT_FALSE(r.ok);
    // The bare word replaces the prefixed message, as with the MP3 reader, so a caller can tell a
    // cancel from an error.
    EXPECT_EQ(r.msg, "CANCEL");
    EXPECT_EQ(r.p1, nullptr);
    EXPECT_EQ(r.p2, nullptr);
    // No further report may follow the refused one.
    EXPECT_EQ(prot.values.size(), 2u);
}

// ---- dispatcher -----------------------------------------------------------------

TEST_F(WaveReader, DispatcherTakesSuffixesCaseInsensitively)
{
    const QByteArray bytes = riffWave(kFmt + kData);
    for (const char *name : {"a.wav", "b.WAV", "c.Wav"}) {
        const QString path = writeFile(dir, name, bytes);
        CWavePool *p1 = nullptr, *p2 = nullptr;
        QString msg;
        EXPECT_TRUE(CAudioFileIO::createWavePoolFromAudioFile(path, false, p1, p2, msg, nullptr)) << name;
        ASSERT_NE(p1, nullptr);
        EXPECT_EQ(p1->numSamples(), 2);
        // The pools belong to the caller, and no ReadResult frees them here.
        delete p1;
        delete p2;
    }
}

TEST_F(WaveReader, DispatcherRefusesUnknownSuffixWithoutTouchingPools)
{
    // A WAVE file under another name is not looked at.
    const QString path = writeFile(dir, "a.aiff", riffWave(kFmt + kData));
    // These pools live on the stack, so the dispatcher may neither delete nor replace them. For
    // the same reason the test uses plain pointers and not ReadResult, whose destructor would
    // delete them.
    CWavePool keep1, keep2;
    CWavePool *p1 = &keep1, *p2 = &keep2;
    QString msg = "old";
    EXPECT_FALSE(CAudioFileIO::createWavePoolFromAudioFile(path, true, p1, p2, msg, nullptr));
    // This text comes from the dispatcher and differs from the readers' prefix. It replaces the
    // old message instead of being appended to it.
    EXPECT_EQ(msg, QString::fromUtf8("Fehler beim Lesen von Audio-Datei '%1': Nicht unterstütztes Format.").arg(path));
    EXPECT_EQ(p1, &keep1);
    EXPECT_EQ(p2, &keep2);
}
