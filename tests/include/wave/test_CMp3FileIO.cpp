// The MP3 reader over Debian's LAME, and the loader that finds the library only
// in the search folders.
#include "wave/CMp3FileIO.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <random>

#include "AudioTestSupport.h"
#include "wave/CAudioFileIO.h"
#include "wave/QLame.h"

using namespace audiotest;
using testing::marisco::makeTempDir;
using testing::marisco::runTool;
using VltHelper::QLame;

namespace {

// Collects the out parameters of one read and owns the pools in them, so a test may stop at a
// failed ASSERT without leaking. Do not copy it: both destructors would delete the same pools.
// After a failed read the pointers must be null, or the destructor deletes whatever they still
// hold.
struct Mp3Result
{
    bool ok = false;
    QString msg;
    CWavePool *p1 = nullptr;
    CWavePool *p2 = nullptr;
    ~Mp3Result()
    {
        delete p1;
        delete p2;
    }
};

// Gives an empty array when the file cannot be opened, which also covers the empty path that a
// failed encoding yields.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ID3v2.3 tag of `bodyBytes` zero bytes, its size syncsafe.
QByteArray id3Tag(int bodyBytes)
{
    // The explicit length is needed because the header contains zero bytes, at which a plain
    // string constructor would stop. The size then goes out in groups of 7 bits, highest first:
    // 300 becomes 0, 0, 2, 44, since 2 * 128 + 44 = 300. It counts the body only, not these 10
    // header bytes.
    QByteArray t("ID3\x03\x00\x00", 6);
    t += char((bodyBytes >> 21) & 0x7f);
    t += char((bodyBytes >> 14) & 0x7f);
    t += char((bodyBytes >> 7) & 0x7f);
    t += char(bodyBytes & 0x7f);
    return t + QByteArray(bodyBytes, '\0');
}

// The search folders are static state of QLame, so the fixture sets them before each test and
// empties them afterwards. A test may therefore change them freely without affecting the next one.
class Mp3Reader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders the sound manager sets when the program starts.
        QLame::setSearchFolders({QCoreApplication::applicationDirPath(), QLame::developmentFolder()});
    }
    void TearDown() override { QLame::setSearchFolders({}); }

    // A sine encoded by Debian's lame at 128 kbit/s; cached per process.
    static QString encoded(const QString &name, int channels)
    {
        // Being static, this folder is made once and shared by the tests of the process, unlike
        // the member `dir`, which is new for each test.
        static QString dir = makeTempDir("mp3");
        const QString mp3 = dir + "/" + name;
        // The cache looks at the name alone. A name must therefore go with one channel count
        // throughout, or a test gets the file of an earlier call with other channels.
        if (QFile::exists(mp3))
            return mp3;
        const QString wav = sox(dir, name + ".wav", {"-r", "44100", "-c", QString::number(channels), "-b", "16"},
                                {"synth", "2", "sine", "440"});
        // An empty result tells the caller that sox or lame failed; the tests assert on it before
        // they read.
        if (wav.isEmpty() || !runTool("lame", {"--quiet", "-b", "128", wav, mp3}))
            return QString();
        return mp3;
    }

    // Leaves the pointers in `r` as the caller set them, so that a test can pass in stale ones and
    // see whether the reader clears them.
    void read(Mp3Result &r, const QString &path, bool separate, CBackgrWorkProt *prot = nullptr)
    {
        r.ok = CMp3FileIO::createWavePoolFromMp3File(path, separate, r.p1, r.p2, r.msg, prot);
    }

    QString prefix(const QString &path) { return QString("Fehler beim Laden der Datei '%1'").arg(path); }
    QString dir = makeTempDir("mp3case");
};

} // namespace

TEST_F(Mp3Reader, MonoSineDecodesToTheKnownLength)
{
    const QString path = encoded("mono.mp3", 1);
    ASSERT_FALSE(path.isEmpty());
    Mp3Result r;
    read(r, path, true);
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(r.p2, nullptr);
    // The sum is 1152 + 576 + 88200 + 1080 = 91008, which is exactly 79 frames of 1152 samples.
    EXPECT_EQ(r.p1->sampleRate, 44100);
    // A leading zero frame (the info frame), encoder delay 576, 88200 samples, padding 1080.
    EXPECT_EQ(r.p1->numSamples(), 91008);
    for (int i = 0; i < 1152; ++i)
        ASSERT_EQ(r.p1->samples[i], 0.0f) << i;
    // The sound starts behind the silent frame and the encoder delay, at sample 1152 + 576 = 1728,
    // and lasts the 88200 samples of two seconds. A peak in this range shows that the decoder
    // produced the tone and not just the right amount of silence.
    float peak = 0;
    for (int i = 1152 + 576; i < 1152 + 576 + 88200; ++i)
        peak = std::max(peak, std::fabs(r.p1->samples[i]));
    EXPECT_GT(peak, 0.6f);
    // The reader must give up its QLame instance when it is done, which unloads the library as no
    // other instance is open.
    EXPECT_FALSE(QLame::libraryLoaded());
}

TEST_F(Mp3Reader, StereoSeparateAndMixed)
{
    const QString path = encoded("stereo.mp3", 2);
    ASSERT_FALSE(path.isEmpty());
    Mp3Result sep, mixed;
    read(sep, path, true);
    read(mixed, path, false);
    ASSERT_TRUE(sep.ok) << sep.msg.toStdString();
    ASSERT_TRUE(mixed.ok);
    ASSERT_NE(sep.p2, nullptr);
    EXPECT_EQ(mixed.p2, nullptr);
    ASSERT_EQ(sep.p1->numSamples(), sep.p2->numSamples());
    ASSERT_EQ(mixed.p1->numSamples(), sep.p1->numSamples());
    // Multiplying by 32768 recovers the 16-bit integers exactly, as a float holds them without
    // loss. The mix has to be their integer mean, truncated toward zero: -3 and 0 give -1, not
    // -1.5 or -2.
    for (int i = 0; i < sep.p1->numSamples(); ++i) {
        const int l = int(sep.p1->samples[i] * 32768), r = int(sep.p2->samples[i] * 32768);
        ASSERT_EQ(mixed.p1->samples[i], float((l + r) / 2) / 32768) << i;
    }
}

TEST_F(Mp3Reader, SkipsId3v2TagsAndDispatchesAnyCase)
{
    const QString plain = encoded("mono.mp3", 1);
    ASSERT_FALSE(plain.isEmpty());
    // Two tags in a row, of 310 and 15 bytes with their headers, so skipping just the first is not
    // enough. The size 300 also needs the second lowest size byte.
    const QString tagged = writeFile(dir, "tagged.MP3", id3Tag(300) + id3Tag(5) + readAll(plain));
    Mp3Result a, b;
    read(a, plain, false);
    ASSERT_TRUE(a.ok);
    // Goes through the dispatcher rather than the MP3 reader, so the upper-case suffix is tested
    // on the way that chooses the reader.
    b.ok = CAudioFileIO::createWavePoolFromAudioFile(tagged, false, b.p1, b.p2, b.msg, nullptr);
    ASSERT_TRUE(b.ok) << b.msg.toStdString();
    // Equal samples show that the tag bytes neither add sound nor cost a frame.
    EXPECT_EQ(b.p1->samples, a.p1->samples);
}

// The frame count of LAME's "Info" (or "Xing") tag: the audio frames after the
// tag's own frame.
int infoFrames(const QByteArray &mp3)
{
    // The identifier is followed by four bytes of flags and then the frame count, a big-endian
    // 32-bit number at offset 8. That is why 12 bytes from the identifier on must be present.
    // Without a tag the result is -1, which the caller's check for a positive count turns into a
    // failure.
    int at = mp3.indexOf("Info");
    if (at < 0)
        at = mp3.indexOf("Xing");
    if (at < 0 || at + 12 > mp3.size())
        return -1;
    return qFromBigEndian<qint32>(mp3.constData() + at + 8);
}

struct WholeCase
{
    const char *name;
    int rate;
    int channels;
    // Kept as text because sox gets it unchanged as an argument; the test converts it to a number
    // only to work out where the tone ends.
    const char *seconds;
    int frameSamples; // 576 below 32 kHz, else 1152
};
// GoogleTest finds this overload by argument lookup and prints the case name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const WholeCase &c, std::ostream *os) { *os << c.name; }

// Mp3Reader is already a Test, so only the parameter interface is added; TestWithParam would bring
// in a second Test base.
class Mp3Whole : public Mp3Reader, public ::testing::WithParamInterface<WholeCase>
{
};

// Every frame arrives, also those the decoder still holds when the file ends:
// the tag's frame as one frame of silence, then each audio frame. (A short
// file at a low rate used to lose all but its first frame.)
TEST_P(Mp3Whole, EveryFrameArrives)
{
    const WholeCase &c = GetParam();
    const QString wav = sox(dir, QString("%1.wav").arg(c.name),
                            {"-r", QString::number(c.rate), "-c", QString::number(c.channels), "-b", "16"},
                            {"synth", c.seconds, "sine", "440"});
    const QString mp3 = dir + "/" + c.name + ".mp3";
    ASSERT_TRUE(!wav.isEmpty() && runTool("lame", {"--quiet", wav, mp3}));
    const int frames = infoFrames(readAll(mp3));
    ASSERT_GT(frames, 0);
    Mp3Result r;
    read(r, mp3, false);
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(r.p1->sampleRate, c.rate);
    // The count in the tag leaves out the tag's own frame, hence the + 1 for the silent frame that
    // it decodes to.
    EXPECT_EQ(r.p1->numSamples(), (frames + 1) * c.frameSamples);
    // The sine sounds until its end: the last 0.1 s of the recording hold it.
    const int end = c.frameSamples + 576 + int(std::lround(std::atof(c.seconds) * c.rate));
    // For stereo8k the end is 576 + 576 + 22400 = 23552, so the loop looks at samples 22752 to
    // 23551. Frames lost at the end of the file would leave this window silent or missing.
    float peak = 0;
    for (int i = end - c.rate / 10; i < end; ++i)
        peak = std::max(peak, std::fabs(r.p1->samples[size_t(i)]));
    EXPECT_GT(peak, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Table, Mp3Whole,
                         ::testing::Values(WholeCase{"stereo8k", 8000, 2, "2.8", 576},
                                           WholeCase{"stereo22k", 22050, 2, "1.3", 576},
                                           WholeCase{"stereo44k", 44100, 2, "3.1", 1152}),
                         [](const ::testing::TestParamInfo<WholeCase> &i) { return std::string(i.param.name); });

// Each tag takes 10 header bytes plus its size, so "two" ends at 20 + 10 = 30. In
// "sizeUsesLow7Bits" the bytes 80 80 81 80 lose their top bits and give 128, hence 138. Two
// leftover bytes are too few for a marker and the position must return to 14, whereas a marker
// with an incomplete header is an error.
TEST(Id3v2Skip, PositionsAfterTheTags)
{
    struct
    {
        const char *name;
        QByteArray bytes;
        bool ok;
        qint64 pos;
    } cases[] = {{"none", "\xff\xfb\x90\x00", true, 0},
                 {"one", id3Tag(10) + "\xff\xfb", true, 20},
                 {"two", id3Tag(10) + id3Tag(0) + "\xff\xfb", true, 30},
                 {"sizeUsesLow7Bits", QByteArray("ID3\x04\x00\x00\x80\x80\x81\x80", 10) + QByteArray(128, 'x') + "AB",
                  true, 138},
                 {"onlyTags", id3Tag(4) + id3Tag(0), true, 24},
                 {"twoBytesAfterTag", id3Tag(4) + "ID", true, 14},
                 {"shortHeader", QByteArray("ID3\x03\x00", 5), false, -1},
                 {"shortSize", QByteArray("ID3\x03\x00\x00\x00\x00", 8), false, -1}};
    for (const auto &c : cases) {
        QBuffer b;
        // The data must be set before opening, as QBuffer ignores setData while it is open.
        b.setData(c.bytes);
        b.open(QIODevice::ReadOnly);
        EXPECT_EQ(skipId3v2Tags(b), c.ok) << c.name;
        // After a failure the position is not part of the contract, so the -1 in the table is
        // never compared.
        if (c.ok) {
            EXPECT_EQ(b.pos(), c.pos) << c.name;
        }
    }
}

struct Mp3FailCase
{
    const char *name;
    const char *fileName;
    QByteArray bytes;
    const char *reason;
};
void PrintTo(const Mp3FailCase &c, std::ostream *os) { *os << c.name; }

class Mp3Failure : public Mp3Reader, public ::testing::WithParamInterface<Mp3FailCase>
{
};

TEST_P(Mp3Failure, AppendsReason)
{
    const Mp3FailCase &c = GetParam();
    const QString path = writeFile(dir, c.fileName, c.bytes);
    Mp3Result r;
    // Address 1 stands for stale pointers. The reader has to null both on every failing path, even
    // when it refuses the file by its suffix; otherwise the destructor of `r` would delete that
    // address.
    r.p1 = r.p2 = reinterpret_cast<CWavePool *>(0x1);
    read(r, path, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, prefix(path) + QString::fromUtf8(c.reason));
    EXPECT_EQ(r.p1, nullptr);
    EXPECT_EQ(r.p2, nullptr);
    EXPECT_EQ(QLame::instanceCount(), 0);
}

// The cases fail at successive stages: suffix, file size, tag, decoding. "onlyTag" is a valid tag
// of 110 bytes with nothing behind it, and "noFrames" holds no 0xff byte, so no frame header can
// start in it.
INSTANTIATE_TEST_SUITE_P(
    Table, Mp3Failure,
    ::testing::Values(Mp3FailCase{"wrongSuffix", "a.wav", "xyz", ": Nicht unterstütztes Format."},
                      Mp3FailCase{"empty", "a.mp3", QByteArray(), ": Ungültige Dateigröße."},
                      Mp3FailCase{"truncatedTag", "a.mp3", QByteArray("ID3\x03\x00\x00\x00", 7),
                                  ": Fehler beim Lesen von ID3-Tags."},
                      Mp3FailCase{"onlyTag", "a.mp3", id3Tag(100), ": Keine Daten enthalten."},
                      Mp3FailCase{"noFrames", "a.mp3", QByteArray(5000, 'q'), ": Keine Daten enthalten."}));

TEST_F(Mp3Reader, MissingFileFails)
{
    Mp3Result r;
    read(r, dir + "/none.mp3", false);
    EXPECT_EQ(r.msg, prefix(dir + "/none.mp3") + QString::fromUtf8(": Die Datei konnte nicht geöffnet werden."));
}

TEST_F(Mp3Reader, LibraryFoundOnlyInTheSearchFolders)
{
    const QString path = encoded("mono.mp3", 1);
    ASSERT_FALSE(path.isEmpty());
    // This folder has a file of the right name with the wrong content. In "notALibrary" it comes
    // before the folder with the real library, so the expected error shows that the first file
    // found decides and later folders are not tried.
    const QString garbage = makeTempDir("lame-garbage");
    writeFile(garbage, QLame::libraryFileName(), "not a library");
    struct
    {
        const char *name;
        QStringList folders;
        const char *reason;
    } cases[] = {
        {"noFolders", {}, ": Fehler: Keine Suchpfade für LAME-Bibliothek definiert."},
        {"notThere", {dir, dir + "/nowhere"}, ": Fehler: LAME-Bibliothek nicht gefunden."},
        {"notALibrary", {garbage, QLame::developmentFolder()}, ": Fehler beim Laden der LAME-Bibliothek."},
        {"noInitEntry", {FAKE_LAME_DIR "/noinit"}, ": Fehler beim Initialisieren der LAME-Bibliothek."},
        {"noHeaderEntry", {FAKE_LAME_DIR "/noheaders"}, ": Keine Daten enthalten."},
    };
    for (const auto &c : cases) {
        QLame::setSearchFolders(c.folders);
        Mp3Result r;
        read(r, path, false);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.msg, prefix(path) + QString::fromUtf8(c.reason)) << c.name;
        // A library that failed to initialise must be unloaded as well. If it stayed, the next
        // case would run with it instead of searching its own folders.
        EXPECT_FALSE(QLame::libraryLoaded()) << c.name;
    }
}

TEST_F(Mp3Reader, InstancesShareOneLoadedLibrary)
{
    {
        // Constructing an instance loads nothing; only open() does. The library stays while at
        // least one instance is open, so closing `a` keeps it for `b`, and closing `b` unloads it.
        QLame a, b;
        EXPECT_FALSE(QLame::libraryLoaded());
        ASSERT_TRUE(a.open()) << a.errorString().toStdString();
        EXPECT_TRUE(a.open()); // a second open of the same instance changes nothing
        ASSERT_TRUE(b.open());
        // The count is 2 after three calls of open(), so the repeated call on `a` was not counted
        // again.
        EXPECT_EQ(QLame::instanceCount(), 2);
        EXPECT_NE(a.handle(), b.handle());
        a.close();
        EXPECT_TRUE(QLame::libraryLoaded());
        b.close();
        EXPECT_FALSE(QLame::libraryLoaded());
        // Opening again after a complete unload must work. At the end of the block `b` is already
        // closed, so its destructor must not lower the count a second time.
        ASSERT_TRUE(a.open());
    } // the destructor closes
    EXPECT_EQ(QLame::instanceCount(), 0);
    EXPECT_FALSE(QLame::libraryLoaded());
}

TEST_F(Mp3Reader, ProgressIsFilePositionAndCancelStops)
{
    const QString path = encoded("stereo.mp3", 2);
    ASSERT_FALSE(path.isEmpty());
    RecordingProt prot;
    Mp3Result r;
    read(r, path, true, &prot);
    ASSERT_TRUE(r.ok);
    // At least three reports are needed so that the cancel at the second one below falls inside
    // the file and not at its end.
    ASSERT_GE(prot.values.size(), 3u);
    EXPECT_TRUE(std::is_sorted(prot.values.begin(), prot.values.end()));
    EXPECT_GT(prot.values.front(), 0.0);
    EXPECT_EQ(prot.values.back(), 1.0);

    RecordingProt cancel(2);
    Mp3Result c;
    read(c, path, true, &cancel);
    EXPECT_FALSE(c.ok);
    // On cancel the message is this bare word, without the usual prefix.
    EXPECT_EQ(c.msg, "CANCEL");
    EXPECT_EQ(c.p1, nullptr);
    EXPECT_EQ(c.p2, nullptr);
    EXPECT_EQ(QLame::instanceCount(), 0);
}

// Damaged files decode what is there or fail through the contract; under
// AddressSanitizer this also shows that no buffer is overrun.
TEST_F(Mp3Reader, DamagedFilesNeverCrash)
{
    const QByteArray good = readAll(encoded("stereo.mp3", 2));
    ASSERT_FALSE(good.isEmpty());
    // The fixed seed gives the same damage on each run, so a failing index can be reproduced.
    std::mt19937 rng(4711);
    std::vector<QByteArray> damaged;
    for (int cut : {1, 4, 100, 417, 418, 5000, good.size() / 2, good.size() - 1})
        damaged.push_back(good.left(cut));
    // Overwrites 40 random bytes, possibly hitting one twice, within the first 2000. This damages
    // the tag's frame and the early frames while the rest of the file remains good.
    for (int i = 0; i < 12; ++i) {
        QByteArray b = good;
        for (int j = 0; j < 40; ++j)
            b[int(rng() % 2000)] = char(rng());
        damaged.push_back(b);
    }
    QByteArray noise(20000, 0);
    for (char &ch : noise)
        ch = char(rng());
    damaged.push_back(noise);
    damaged.push_back(id3Tag(2) + QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(3000, '\x55'));
    for (size_t i = 0; i < damaged.size(); ++i) {
        const QString path = writeFile(dir, QString("d%1.mp3").arg(i), damaged[i]);
        Mp3Result r;
        read(r, path, i % 2 == 0);
        // Either outcome is allowed, but success must come with samples and failure with the
        // prefix and a reason.
        if (r.ok)
            EXPECT_GT(r.p1->numSamples(), 0) << i;
        else
            EXPECT_TRUE(r.msg.startsWith(prefix(path) + ": ")) << i << " " << r.msg.toStdString();
    }
    EXPECT_EQ(QLame::instanceCount(), 0);
}
