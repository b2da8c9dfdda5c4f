// The Windows Media reader over files that ffmpeg writes (wmav2 in ASF).
#include "wave/CMediaRead.h"

#include <gtest/gtest.h>

#include <random>

#include "AudioTestSupport.h"
#include "wave/CAudioFileIO.h"

using namespace audiotest;
using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

// Owns the pools a reader hands out and deletes them at the end of the test. It must not be
// copied, as both copies would delete the same pools.
struct MediaResult
{
    bool ok = false;
    QString msg;
    CWavePool *p1 = nullptr;
    CWavePool *p2 = nullptr;
    ~MediaResult()
    {
        delete p1;
        delete p2;
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MediaReader : public ::testing::Test
{
protected:
    // Made once per process with ffmpeg from lavfi sources; empty when ffmpeg failed.
    static QString made(const QString &name, const QStringList &args)
    {
        // The directory is shared by all tests of the process, and the file name alone decides
        // whether a file is made. Two callers with different arguments therefore need different
        // names.
        static QString dir = makeTempDir("wma");
        const QString path = dir + "/" + name;
        if (QFile::exists(path))
            return path;
        QString out;
        if (!runTool("ffmpeg", QStringList{"-loglevel", "error", "-y"} + args + QStringList{path}, &out)) {
            // A function that returns a value cannot use ASSERT, so the failure is recorded here
            // and the empty path tells the caller to stop.
            ADD_FAILURE() << out.toStdString();
            return QString();
        }
        return path;
    }
    static QString stereoWma()
    {
        static QString dir = makeTempDir("wma-src");
        const QString wav = sox(dir, "st.wav", {"-r", "44100", "-c", "2", "-b", "16"},
                                {"synth", "3", "sine", "440", "sine", "660"});
        return made("stereo.wma", {"-i", wav, "-c:a", "wmav2", "-b:a", "128k"});
    }
    static QString monoWma()
    {
        return made("mono.wma", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=22050", "-c:a",
                                 "wmav2"});
    }

    void read(MediaResult &r, const QString &path, bool separate, CBackgrWorkProt *prot = nullptr)
    {
        // Starts from pointers that are neither null nor valid, so a test can tell that the reader
        // set both itself, on failure too. A reader that left one alone would also make the
        // destructor delete a bad address.
        r.p1 = r.p2 = reinterpret_cast<CWavePool *>(0x1);
        r.ok = CMediaRead::createWavePoolFromMediaFile(path, separate, r.p1, r.p2, r.msg, prot);
    }
    QString prefix(const QString &path) { return QString("Fehler beim Laden der Datei '%1'").arg(path); }
    // Unlike the shared directory in made(), this one is requested anew for each test, since every
    // test gets its own fixture object.
    QString dir = makeTempDir("wmacase");
};

} // namespace

TEST_F(MediaReader, StereoSeparateAndMixed)
{
    const QString path = stereoWma();
    ASSERT_FALSE(path.isEmpty());
    MediaResult sep, mixed;
    read(sep, path, true);
    ASSERT_TRUE(sep.ok) << sep.msg.toStdString();
    ASSERT_NE(sep.p2, nullptr);
    EXPECT_EQ(sep.p1->sampleRate, 44100);
    EXPECT_EQ(sep.p2->sampleRate, 44100);
    // Equal lengths are needed by the loop below, which reads both channels with one index.
    ASSERT_EQ(sep.p1->numSamples(), sep.p2->numSamples());
    // 3 s, give or take a codec frame of 2048 samples.
    EXPECT_NEAR(sep.p1->numSamples(), 3 * 44100, 2 * 2048);
    EXPECT_NE(sep.p1->samples, sep.p2->samples); // 440 Hz left, 660 Hz right

    read(mixed, path, false);
    ASSERT_TRUE(mixed.ok);
    EXPECT_EQ(mixed.p2, nullptr);
    ASSERT_EQ(mixed.p1->numSamples(), sep.p1->numSamples());
    for (int i = 0; i < sep.p1->numSamples(); ++i) {
        // Both channels go back to 16-bit integers because the mix is an integer average that
        // drops the half: 100 and 103 give 101, not 101.5. The comparison is exact, so an average
        // taken in floating point would fail.
        const int l = int(sep.p1->samples[i] * 32768), r = int(sep.p2->samples[i] * 32768);
        ASSERT_EQ(mixed.p1->samples[i], float((l + r) / 2) / 32768) << i;
    }
}

TEST_F(MediaReader, MonoThroughTheDispatcherInAnyCase)
{
    const QString path = monoWma();
    ASSERT_FALSE(path.isEmpty());
    // The same bytes are read under each suffix, so only the name varies. Separate channels are
    // requested, yet a mono file must leave the second pool null.
    for (const char *suffix : {".WMA", ".asf", ".Wmv"}) {
        const QString copy = writeFile(dir, QString("m") + suffix, readAll(path));
        MediaResult r;
        r.ok = CAudioFileIO::createWavePoolFromAudioFile(copy, true, r.p1, r.p2, r.msg, nullptr);
        ASSERT_TRUE(r.ok) << suffix << r.msg.toStdString();
        EXPECT_EQ(r.p2, nullptr);
        EXPECT_EQ(r.p1->sampleRate, 22050);
        EXPECT_NEAR(r.p1->numSamples(), 2 * 22050, 2 * 2048);
    }
}

TEST_F(MediaReader, VideoFileIsReadFromItsAudioOutput)
{
    // The rate of 32000 differs from the other sources, so the check below shows that the sound
    // came from this file's audio stream.
    const QString wav = sox(dir, "v.wav", {"-r", "32000", "-c", "1", "-b", "16"}, {"synth", "1", "sine", "300"});
    const QString path = made("av.wmv", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-i", wav,
                                         "-c:v", "wmv2", "-c:a", "wmav2"});
    ASSERT_FALSE(path.isEmpty());
    MediaResult r;
    read(r, path, true);
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(r.p1->sampleRate, 32000);
    EXPECT_NEAR(r.p1->numSamples(), 32000, 2 * 2048);
}

TEST_F(MediaReader, ProgressAndCancel)
{
    const QString path = stereoWma();
    ASSERT_FALSE(path.isEmpty());
    RecordingProt prot;
    MediaResult r;
    read(r, path, true, &prot);
    ASSERT_TRUE(r.ok);
    ASSERT_FALSE(prot.values.empty());
    // Equal neighbours are allowed; progress just must not go back.
    EXPECT_TRUE(std::is_sorted(prot.values.begin(), prot.values.end()));

    // The cancel is answered only after the reader was stopped and closed.
    RecordingProt cancel(1);
    MediaResult c;
    read(c, path, true, &cancel);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.msg, "CANCEL");
    EXPECT_EQ(c.p1, nullptr);
    EXPECT_EQ(c.p2, nullptr);
    // One recorded value means that no progress was reported after the cancel.
    EXPECT_EQ(cancel.values.size(), 1u);
}

// A header that announces a play length of 11 days must not size the pools by it.
TEST_F(MediaReader, LyingDurationDoesNotSizeThePools)
{
    QByteArray bytes = readAll(stereoWma());
    const QByteArray fileProperties = QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365");
    const int at = bytes.indexOf(fileProperties);
    // indexOf() gives -1 when the pattern is absent, and the test must stop before it patches at a
    // wrong place.
    ASSERT_GT(at, 0);
    // The low word comes first, so 0x200 in the high word stands for 2^9 * 2^32 = 2^41. Eight
    // bytes replace eight, so nothing behind them moves.
    const QByteArray huge = le32(0) + le32(0x00000200); // 2^41 x 100 ns
    bytes.replace(at + 64, 8, huge);
    const QString path = writeFile(dir, "lying.wma", bytes);
    RecordingProt prot;
    MediaResult r;
    read(r, path, true, &prot);
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_NEAR(r.p1->numSamples(), 3 * 44100, 2 * 2048);
    // The capacity counts, not the size: a pool reserved by the announced length and then cut down
    // would still show it. The bound is 64 samples per byte of the file.
    EXPECT_LE(r.p1->samples.capacity(), size_t(64 * bytes.size()));
}

// WAVE data named ".wma" whose header claims 2e9 samples per second: the
// header's length at that rate and the file's size used to size 1.15 GB of pools
// for a file of 4.5 MB. The pools hold what the decoder delivers, no more.
TEST_F(MediaReader, HugeRateSizesThePoolsByTheSamplesDelivered)
{
    const int frames = 2250000;
    // Each sample takes two bytes, low byte first. Only the high one is set, so sample i is (i %
    // 64) * 256; the last, i = 2249999, is 15 * 256 = 3840, read back as 3840 / 32768.
    QByteArray pcm(2 * frames, '\0');
    for (int i = 0; i < frames; ++i)
        pcm[2 * i + 1] = char(i % 64);
    const QString path =
        writeFile(dir, "rate.wma", riffWave(chunk("fmt ", fmtBody(1, 1, 2000000000u, 2, 16)) + chunk("data", pcm)));
    MediaResult r;
    read(r, path, true);
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(r.p1->sampleRate, 2000000000);
    EXPECT_EQ(r.p1->numSamples(), frames);
    EXPECT_EQ(r.p1->samples.capacity(), size_t(frames));
    EXPECT_EQ(r.p1->samples[frames - 1], float((frames - 1) % 64 * 256) / 32768.0f);
}

struct MediaFailCase
{
    const char *name;
    QStringList ffmpegArgs; // empty: the bytes below
    QByteArray bytes;
    const char *reason;
};
void PrintTo(const MediaFailCase &c, std::ostream *os) { *os << c.name; }

// The fixture is combined with the parameter interface here, so that the plain tests can keep
// using MediaReader without parameters.
class MediaFailure : public MediaReader, public ::testing::WithParamInterface<MediaFailCase>
{
};

TEST_P(MediaFailure, AppendsReason)
{
    const MediaFailCase &c = GetParam();
    // Cases without ffmpeg arguments are written byte for byte into this test's own directory; the
    // others are encoded into the shared one.
    const QString path = c.ffmpegArgs.isEmpty() ? writeFile(dir, QString(c.name) + ".wma", c.bytes)
                                                : made(QString(c.name) + ".asf", c.ffmpegArgs);
    ASSERT_FALSE(path.isEmpty());
    MediaResult r;
    read(r, path, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, prefix(path) + QString::fromUtf8(c.reason));
    EXPECT_EQ(r.p1, nullptr);
    EXPECT_EQ(r.p2, nullptr);
}

// The cases fail at successive stages: the first two cannot be opened, the third opens but has no
// audio stream, and the fourth has audio with too many channels.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaFailure,
    ::testing::Values(
        MediaFailCase{"empty", {}, QByteArray(), ": Fehler beim Öffnen."},
        MediaFailCase{"noise", {}, QByteArray(4000, '\x5a'), ": Fehler beim Öffnen."},
        MediaFailCase{"videoOnly",
                      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-c:v", "wmv2"},
                      {},
                      ": Datei enthält keine Audiodaten."},
        MediaFailCase{"sixChannels",
                      {"-f", "lavfi", "-i", "sine=duration=0.5", "-ac", "6", "-c:a", "pcm_s16le"},
                      {},
                      ": Ungültiges WAV-Format. Anzahl Kanäle der Datei ist 6, muss aber 1 (Mono) oder 2 (Stereo) "
                      "sein."}));

TEST_F(MediaReader, MissingFileFailsToOpen)
{
    MediaResult r;
    // A missing file gives the same reason as one whose content cannot be recognised.
    read(r, dir + "/none.wma", false);
    EXPECT_EQ(r.msg, prefix(dir + "/none.wma") + QString::fromUtf8(": Fehler beim Öffnen."));
}

// Truncated and scrambled files decode what is there or fail through the
// contract; under AddressSanitizer this also shows no buffer is overrun.
TEST_F(MediaReader, DamagedFilesNeverCrash)
{
    const QByteArray good = readAll(stereoWma());
    ASSERT_FALSE(good.isEmpty());
    std::mt19937 rng(1234);
    std::vector<QByteArray> damaged;
    // The cuts run from a few header bytes to half the file, so reading ends at different depths.
    for (int cut : {16, 300, 1000, 6000, good.size() / 2})
        damaged.push_back(good.left(cut));
    for (int i = 0; i < 4; ++i) {
        QByteArray b = good;
        // Up to 30 bytes within the first 1500 are overwritten, so the damage hits the start of
        // the file. The fixed seed repeats the same damage on each run.
        for (int j = 0; j < 30; ++j)
            b[int(rng() % 1500)] = char(rng());
        damaged.push_back(b);
    }
    for (size_t i = 0; i < damaged.size(); ++i) {
        const QString path = writeFile(dir, QString("d%1.wma").arg(i), damaged[i]);
        MediaResult r;
        // Even entries are read as separate channels and odd ones mixed, so both ways meet damaged
        // data.
        read(r, path, i % 2 == 0);
        // Either outcome is accepted, but not a half one: success needs samples, at most 64 per
        // byte of the file, and failure needs the usual message and no pool.
        if (r.ok) {
            EXPECT_GT(r.p1->numSamples(), 0) << i;
            EXPECT_LE(r.p1->numSamples(), 64 * damaged[i].size()) << i;
        } else {
            EXPECT_TRUE(r.msg.startsWith(prefix(path) + ": ")) << i << " " << r.msg.toStdString();
            EXPECT_EQ(r.p1, nullptr);
        }
    }
}
