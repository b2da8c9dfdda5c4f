// The asynchronous Windows Media reader over FFmpeg: its notifications, outputs
// and the delivery of PCM on its own thread.
#include "platform/wmf/WmReader.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"

using namespace wmf;
using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

// Records notifications and delivered bytes; the test thread waits on them.
class Recorder final : public WmReaderCallback
{
public:
    // Drives the reader from open to release and checks what it reports on the way. Requests are
    // answered later by a status, so the tests wait for that status before they rely on its
    // effect. The recorder serves as both callback and context: it stores statuses, sample times
    // and byte counts under a mutex and wakes the waiting test. The media files are made with the
    // ffmpeg tool, and most tests set the user's clock to decide how far delivery may run.
    void addRef() override { ++refs; }
    // Counts down without ever deleting, since the recorder lives on the test's stack. The count
    // starts at 1 for the test itself, so 2 means that the reader holds a reference.
    void release() override { --refs; }
    WmResult onStatus(WmStatus s, WmResult r, void *ctx) override
    {
        std::lock_guard<std::mutex> lock(m);
        statuses.push_back(s);
        if (s == WM_STATUS_OPENED)
            openResult = r;
        // One wrong context clears the flag for good. It can be compared with this because the
        // tests pass the recorder itself as the context.
        contextsOk = contextsOk && ctx == this;
        cv.notify_all();
        return WM_OK;
    }
    WmResult onSample(quint32 output, qint64 time, qint64, quint32, WmBuffer &buffer, void *ctx) override
    {
        const quint8 *data = nullptr;
        quint32 length = 0;
        EXPECT_EQ(buffer.getBufferAndLength(&data, &length), WM_OK);
        std::lock_guard<std::mutex> lock(m);
        outputs.push_back(output);
        // Only the amount of PCM is kept, not its content; the tests turn it into frames or
        // seconds.
        bytes += length;
        times.push_back(time);
        contextsOk = contextsOk && ctx == this;
        cv.notify_all();
        return WM_OK;
    }
    // Waits (bounded) until the status has been notified.
    bool waitFor(WmStatus s)
    {
        // Searches all statuses so far, so one that came before the call is found at once and
        // cannot be missed. For the same reason it cannot wait for a second occurrence of a
        // status. Gives false after 30 seconds.
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(30),
                           [&] { return std::find(statuses.begin(), statuses.end(), s) != statuses.end(); });
    }

    std::mutex m;
    std::condition_variable cv;
    std::vector<WmStatus> statuses;
    std::vector<quint32> outputs;
    std::vector<qint64> times;
    qint64 bytes = 0;
    WmResult openResult = 1;
    bool contextsOk = true;
    int refs = 1;
};

QString makeFile(const QString &name, const QStringList &args)
{
    // One directory serves all tests of the run, and a file that is already there is used again. A
    // name must therefore always go with the same arguments, as "long.wma" does in two tests. A
    // failed tool run gives an empty string, which callers have to check.
    static QString dir = makeTempDir("wmreader");
    const QString path = dir + "/" + name;
    if (!QFile::exists(path) &&
        !runTool("ffmpeg", QStringList{"-loglevel", "error", "-y"} + args + QStringList{path}))
        return QString();
    return path;
}

// Runs a reader over the whole file with the user's clock; the recorder holds
// what arrived.
void deliverWhole(const QString &path, Recorder &rec, WmWaveFormat &format)
{
    WmReader *reader = nullptr;
    ASSERT_EQ(WmReader::create(&reader), WM_OK);
    ASSERT_EQ(reader->open(path, &rec, &rec), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_OPENED));
    WmMediaType t;
    ASSERT_EQ(reader->getOutputMediaType(0, t), WM_OK);
    // Taken before the start, so it is the format announced for the stream and not one learned
    // from later frames.
    format = t.wave;
    ASSERT_EQ(reader->setUserProvidedClock(true), WM_OK);
    ASSERT_EQ(reader->start(0, 0, 1.0f, &rec), WM_OK);
    // The largest possible time lifts the limit at once, so the file arrives without being paced
    // at playing speed.
    ASSERT_EQ(reader->deliverTime(~quint64(0)), WM_OK);
    {
        std::unique_lock<std::mutex> lock(rec.m);
        // Ends on an error as well as on the end of the file, so a failed run does not sit out the
        // 30 seconds. The caller checks which of the two came.
        ASSERT_TRUE(rec.cv.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::count(rec.statuses.begin(), rec.statuses.end(), WM_STATUS_EOF)
                + std::count(rec.statuses.begin(), rec.statuses.end(), WM_STATUS_ERROR) > 0;
        }));
    }
    ASSERT_EQ(reader->close(), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_CLOSED));
    reader->release();
}

struct ChangeCase
{
    const char *name;
    const char *first;  // "channels:rate" of the first second
    const char *second; // and of the second
};
void PrintTo(const ChangeCase &c, std::ostream *os) { *os << c.name; }

class WmReaderFormatChange : public ::testing::TestWithParam<ChangeCase>
{
};

} // namespace

// An ASF stream of MP3 whose channel count or rate changes after one second
// (made by copying two MP3 files into one stream). Every frame is converted to
// the format announced at the start and delivered; the reader used to convert
// with the first frame's set-up only and crashed on the first mono frame.
TEST_P(WmReaderFormatChange, DeliversEverySecondInTheAnnouncedFormat)
{
    const ChangeCase &c = GetParam();
    QStringList parts;
    for (const char *part : {c.first, c.second}) {
        const QStringList f = QString(part).split(':');
        // The name holds channels and rate, as in "second-2-44100.mp3", so cases with the same
        // part share one file.
        const QString mp3 = makeFile(QString("second-%1-%2.mp3").arg(f[0], f[1]),
                                     {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=" + f[1], "-ac",
                                      f[0], "-c:a", "libmp3lame", "-b:a", "64k"});
        ASSERT_FALSE(mp3.isEmpty());
        parts << mp3;
    }
    // The concat protocol joins the files byte by byte and the copy codec leaves the frames as
    // they are. The stream header then describes the first part while the later frames differ from
    // it.
    const QString path = makeFile(QString("changing-%1.wma").arg(c.name),
                                  {"-i", "concat:" + parts.join('|'), "-c:a", "copy", "-f", "asf"});
    ASSERT_FALSE(path.isEmpty());
    Recorder rec;
    WmWaveFormat format;
    deliverWhole(path, rec, format);
    const QStringList first = QString(c.first).split(':');
    // The first part alone sets the format. For "rateHalved" that is stereo at 44100, so the
    // second made at 22050 must also come out as about 44100 frames, 88200 in all.
    EXPECT_EQ(format.channels, first[0].toInt());
    EXPECT_EQ(format.samplesPerSec, first[1].toUInt());
    std::lock_guard<std::mutex> lock(rec.m);
    EXPECT_EQ(std::count(rec.statuses.begin(), rec.statuses.end(), WM_STATUS_ERROR), 0);
    EXPECT_EQ(std::count(rec.statuses.begin(), rec.statuses.end(), WM_STATUS_EOF), 1);
    // Two seconds at the announced rate, give or take each part's tag frame,
    // encoder delay and padding (three frames).
    EXPECT_NEAR(double(rec.bytes) / format.blockAlign, 2.0 * format.samplesPerSec, 6 * 1152);
    EXPECT_TRUE(std::is_sorted(rec.times.begin(), rec.times.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, WmReaderFormatChange,
                         ::testing::Values(ChangeCase{"stereoThenMono", "2:44100", "1:44100"},
                                           ChangeCase{"monoThenStereo", "1:44100", "2:44100"},
                                           ChangeCase{"rateHalved", "2:44100", "2:22050"},
                                           ChangeCase{"monoAndRateDoubled", "1:22050", "2:44100"}),
                         [](const ::testing::TestParamInfo<ChangeCase> &i) { return std::string(i.param.name); });

TEST(WmReader, DeliversAWholeFileWithTheUsersClock)
{
    const QString path = makeFile("av.wmv", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-f",
                                             "lavfi", "-i", "sine=duration=1:sample_rate=16000", "-ac", "2", "-c:v",
                                             "wmv2", "-c:a", "wmav2"});
    ASSERT_FALSE(path.isEmpty());
    Recorder rec;
    WmReader *reader = nullptr;
    ASSERT_EQ(WmReader::create(&reader), WM_OK);
    ASSERT_EQ(reader->open(path, &rec, &rec), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_OPENED));
    EXPECT_EQ(rec.openResult, WM_OK);
    // The test's own reference plus the one taken by the reader.
    EXPECT_EQ(rec.refs, 2);

    qint64 duration = 0;
    ASSERT_EQ(reader->getDuration(duration), WM_OK);
    // Times are in units of 100 ns, so 1e7 make a second.
    EXPECT_NEAR(duration / 1e7, 1.0, 0.2);
    quint32 count = 0;
    ASSERT_EQ(reader->getOutputCount(count), WM_OK);
    ASSERT_EQ(count, 2u);
    // The order of the two outputs is not assumed; the audio index found here is compared with the
    // delivered samples below.
    int audio = -1;
    for (quint32 i = 0; i < count; ++i) {
        WmMediaType t;
        ASSERT_EQ(reader->getOutputMediaType(i, t), WM_OK);
        if (t.major == WmMajorType::Audio) {
            audio = int(i);
            EXPECT_TRUE(t.isWaveFormat);
            // The size of a WAVEFORMATEX without extra bytes; tag 1 is PCM, and two channels of 16
            // bits make the block of 4 bytes.
            EXPECT_EQ(t.formatSize, 18u);
            EXPECT_EQ(t.wave.formatTag, 1);
            EXPECT_EQ(t.wave.channels, 2);
            EXPECT_EQ(t.wave.samplesPerSec, 16000u);
            EXPECT_EQ(t.wave.bitsPerSample, 16);
            EXPECT_EQ(t.wave.blockAlign, 4);
        } else {
            EXPECT_EQ(t.major, WmMajorType::Video);
        }
    }
    ASSERT_GE(audio, 0);
    WmMediaType none;
    // The count is one past the last valid index.
    EXPECT_TRUE(wmFailed(reader->getOutputMediaType(count, none)));

    ASSERT_EQ(reader->setUserProvidedClock(true), WM_OK);
    ASSERT_EQ(reader->start(0, 0, 1.0f, &rec), WM_OK);
    ASSERT_EQ(reader->deliverTime(~quint64(0)), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_EOF));
    ASSERT_EQ(reader->stop(), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_STOPPED));
    ASSERT_EQ(reader->close(), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_CLOSED));
    reader->release();

    // Release must have given the callback back, leaving the test's own reference.
    EXPECT_EQ(rec.refs, 1);
    EXPECT_TRUE(rec.contextsOk);
    // Compares the whole list, so a repeated, extra or misplaced status fails too.
    EXPECT_EQ(rec.statuses, (std::vector<WmStatus>{WM_STATUS_OPENED, WM_STATUS_STARTED, WM_STATUS_EOF,
                                                   WM_STATUS_STOPPED, WM_STATUS_CLOSED}));
    // Samples come from the audio output alone, although the file has video as well.
    for (quint32 o : rec.outputs)
        EXPECT_EQ(o, quint32(audio));
    // One second at 16000 Hz is 16000 frames of 4 bytes; the coded blocks may add or drop up to
    // 4096 frames.
    EXPECT_NEAR(rec.bytes / 4.0, 16000, 2 * 2048);
    EXPECT_TRUE(std::is_sorted(rec.times.begin(), rec.times.end()));
}

TEST(WmReader, HoldsDeliveryAtTheGivenTimeAndStopsOnRequest)
{
    const QString path = makeFile("long.wma", {"-f", "lavfi", "-i", "sine=duration=20", "-c:a", "wmav2"});
    ASSERT_FALSE(path.isEmpty());
    Recorder rec;
    WmReader *reader = nullptr;
    ASSERT_EQ(WmReader::create(&reader), WM_OK);
    ASSERT_EQ(reader->open(path, &rec, &rec), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_OPENED));
    ASSERT_EQ(reader->setUserProvidedClock(true), WM_OK);
    // Given before the start, so delivery is limited from its first sample.
    ASSERT_EQ(reader->deliverTime(5000000), WM_OK); // half a second
    ASSERT_EQ(reader->start(0, 0, 1.0f, &rec), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_STARTED));
    {
        // Delivery goes on only to just past the given time, then waits.
        std::unique_lock<std::mutex> lock(rec.m);
        ASSERT_TRUE(rec.cv.wait_for(lock, std::chrono::seconds(30), [&] { return !rec.times.empty() && rec.times.back() >= 4000000; }));
    }
    // Leaves time for a reader that ignores the limit to run on, which the checks below would then
    // show.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> lock(rec.m);
        EXPECT_LE(rec.times.back(), 5000000);
        // The source is mono with 16 bits, so this is less than one second out of the twenty.
        EXPECT_LT(rec.bytes / 2, 44100);
    }
    ASSERT_EQ(reader->stop(), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_STOPPED));
    ASSERT_EQ(reader->close(), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_CLOSED));
    reader->release();
    // Stopping early must not be reported as reaching the end.
    EXPECT_EQ(std::count(rec.statuses.begin(), rec.statuses.end(), WM_STATUS_EOF), 0);
}

TEST(WmReader, UnreadableFileAnswersOpenWithAFailure)
{
    const QString dir = makeTempDir("wmreader-bad");
    Recorder rec;
    WmReader *reader = nullptr;
    ASSERT_EQ(WmReader::create(&reader), WM_OK);
    // Open only accepts the request, so even a missing file gives WM_OK here; the failure arrives
    // with the OPENED status.
    ASSERT_EQ(reader->open(dir + "/missing.wma", &rec, &rec), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_OPENED));
    EXPECT_TRUE(wmFailed(rec.openResult));
    qint64 d = 0;
    EXPECT_TRUE(wmFailed(reader->getDuration(d)));
    // Closing still works after a failed open and is still notified.
    ASSERT_EQ(reader->close(), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_CLOSED));
    reader->release(); // also fine without waiting for anything else
    EXPECT_EQ(rec.refs, 1);
    EXPECT_TRUE(wmFailed(WmReader::create(nullptr)));
}

TEST(WmReader, ReleaseWhileDeliveringEndsTheThread)
{
    const QString path = makeFile("long.wma", {"-f", "lavfi", "-i", "sine=duration=20", "-c:a", "wmav2"});
    ASSERT_FALSE(path.isEmpty());
    Recorder rec;
    WmReader *reader = nullptr;
    ASSERT_EQ(WmReader::create(&reader), WM_OK);
    ASSERT_EQ(reader->open(path, &rec, &rec), WM_OK);
    ASSERT_TRUE(rec.waitFor(WM_STATUS_OPENED));
    ASSERT_EQ(reader->start(0, 0, 1.0f, &rec), WM_OK); // at playing speed
    ASSERT_TRUE(rec.waitFor(WM_STATUS_STARTED));
    // Neither stop nor close comes first. The recorder goes away when the test returns, so the
    // reader has to be done with it by the time release returns, which the reference count shows.
    reader->release();
    EXPECT_EQ(rec.refs, 1);
}
