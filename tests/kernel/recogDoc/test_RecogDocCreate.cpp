// A new project from a recording: real WAVE and MP3 files through a kernel
// whose progress requests and new-project request are answered as the GUI
// would, the cancels of every step, the answers of the new-project request,
// and bad recordings.
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"

#include "AppStatics.h"
#include "wave/QLame.h"
#include "wave/CSpecSample.h"
#include "wave/CWaveSpectrum.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "DocTestSupport.h"
#include "RenderSupport.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// Takes recordings through RecogDoc's load and createFromAudioFile and checks both the finished
// project and each way to stop before it. The order under test is reading the audio, the checksum,
// the new-project request, a group of five analysis steps and then the finishing run. A TestKernel
// has to exist before the load starts, as it answers the requests and records what was reported.
// The recordings are made once per suite and shared through static paths, so tests that alter or
// remove a file work on copies.
const char *const STEP_NAMES[] = {"SPEC", "CARPET", "TUNE", "KEY", "ONSETS"};
// Runs parallel to STEP_NAMES: the same index names the same task, in the order the group holds
// them.
const char *const STEP_TEXTS[] = {"Berechne Spektrum...", "Berechne Tonteppich...", "Erkenne Stimmung...",
                                  "Erkenne Tonart...", "Erkenne Töne..."};

// Bins of a spectrum frame that are not silent.
int soundingBins(const CWaveSpectrum &s, int frame)
{
    // A bin with amplitude 127 counts as silent, so a result of 0 means the whole frame is silent.
    int n = 0;
    for (const CSpecBin &b : s.sample(frame).bins)
        n += b.ampl != 127 ? 1 : 0;
    return n;
}

// Adds up all frames, so 0 means that not one bin of the recording sounds.
int soundingBins(const CWaveSpectrum &s)
{
    int n = 0;
    for (int f = 0; f < s.numSamples(); ++f)
        n += soundingBins(s, f);
    return n;
}

class RecogDocCreate : public ::testing::Test
{
protected:
    // Failures of the tools are not asserted here but leave an empty path, which SetUp then
    // reports. The search folders for LAME come first because reading the MP3 depends on them, and
    // the WAVE file has to exist before it can be encoded.
    static void SetUpTestSuite()
    {
        // Where the program finds LAME for reading MP3 files.
        VltHelper::QLame::setSearchFolders(
            {QCoreApplication::applicationDirPath(), VltHelper::QLame::developmentFolder()});
        s_dir = new QString(makeTempDir("recogdoc-create"));
        s_melody = new QString(melodyRecording(*s_dir));
        // A piano piece rendered in stereo, and its MP3.
        QVector<RenderNote> notes;
        // Note i is placed at 0.5 * i seconds. The lower note 48 joins at i = 0 and i = 4, that is
        // at 0 s and 2 s, so the piece is not a single line.
        const int pitches[] = {60, 64, 67, 72, 67, 64, 62, 59};
        for (int i = 0; i < 8; ++i) {
            notes.append(RenderNote{pitches[i], 0.5 * i, 0.45, 90, 0, 0});
            if (i % 4 == 0)
                notes.append(RenderNote{48, 0.5 * i, 1.9, 80, 0, 0});
        }
        s_piano = new QString(*s_dir + "/piano.wav");
        QString error;
        if (!renderNotes(notes, *s_piano, 0.5, &error))
            s_piano->clear();
        s_pianoMp3 = new QString(*s_dir + "/piano.mp3");
        // The empty check comes first, so lame is not started without an input file.
        if (s_piano->isEmpty() || !runTool("lame", {"--quiet", "-b", "192", *s_piano, *s_pianoMp3}))
            s_pianoMp3->clear();
    }
    static void TearDownTestSuite()
    {
        // The search folders are static state of QLame and would otherwise stay set for the suites
        // that follow.
        VltHelper::QLame::setSearchFolders({});
        // Goes over the addresses of the pointers, so that each static is also set to null and not
        // only a copy of it.
        for (QString **s : {&s_dir, &s_melody, &s_piano, &s_pianoMp3}) {
            delete *s;
            *s = nullptr;
        }
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_melody->isEmpty());
        ASSERT_FALSE(s_piano->isEmpty());
        ASSERT_FALSE(s_pianoMp3->isEmpty());
    }

    static QString *s_dir;
    static QString *s_melody;
    static QString *s_piano;
    static QString *s_pianoMp3;
};
QString *RecogDocCreate::s_dir = nullptr;
QString *RecogDocCreate::s_melody = nullptr;
QString *RecogDocCreate::s_piano = nullptr;
QString *RecogDocCreate::s_pianoMp3 = nullptr;

TEST_F(RecogDocCreate, RealRecordingsBecomeRecognisedProjects)
{
    // The channel count is that of the file. Whatever it is, the analysed document below has one
    // channel.
    const struct
    {
        QString path;
        int channels;
    } rows[] = {{*s_melody, 1}, {*s_piano, 2}, {*s_pianoMp3, 2}};
    // A new project is expected to have the voices of preset 3; the voice counts below are
    // compared with this table.
    VoiceTable preset;
    preset.setPreset(3);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        // Kernel and document are new for each recording, so the request and signal counts start
        // at zero.
        TestKernel k;
        RecogDoc doc;
        QSignalSpy changed(&doc, &AbstractDoc::si_changed);
        // Both signals write into one list, because separate spies could count them but not tell
        // which came first.
        QVector<QString> order;
        QObject::connect(&doc, &AbstractDoc::si_changed, [&](int) { order << "changed"; });
        QObject::connect(doc.editor(), &RecogEditor::si_finishingChanged,
                         [&](bool on) { order << (on ? "start" : "end"); });
        QString err;
        ASSERT_TRUE(doc.load(r.path, err)) << err.toStdString();

        // One request of each kind, answered synchronously.
        EXPECT_EQ(k.requests, 1);
        // Asserted, not expected: the next lines dereference the recorded progress.
        ASSERT_TRUE(k.load);
        EXPECT_EQ(k.load->text, "Lade Audio-Datei...");
        EXPECT_GE(k.load->deletedSec, 0.0);
        ASSERT_TRUE(k.group);
        EXPECT_EQ(k.group->text, QString());
        // Has to stop the test on a wrong size, as the loop indexes five tasks.
        ASSERT_EQ(k.group->tasks.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(k.group->tasks[i]->name, STEP_NAMES[i]);
            EXPECT_EQ(k.group->tasks[i]->text, QString::fromUtf8(STEP_TEXTS[i]));
            EXPECT_EQ(k.group->tasks[i]->progress, 1.0) << STEP_NAMES[i];
            EXPECT_FALSE(k.group->tasks[i]->canceled);
        }
        EXPECT_GE(k.group->startedSec, k.group->createdSec);
        // The group is gone before the notes are recognised.
        EXPECT_GE(k.group->deletedSec, k.group->tasks[4]->doneSec);

        const RecogContentInfo &ci = doc.contentInfo();
        EXPECT_TRUE(ci.accepted);
        EXPECT_EQ(ci.audio.fileName, QFileInfo(r.path).fileName());
        EXPECT_EQ(ci.audio.absDir, QFileInfo(r.path).absolutePath());
        // An MD5 has 128 bits, which makes 32 hexadecimal digits.
        EXPECT_EQ(ci.audio.md5.size(), 32);
        EXPECT_EQ(ci.audio.channels, r.channels);
        EXPECT_EQ(ci.audio.sampleRate, 44100);
        EXPECT_EQ(ci.analysis.firstSample, 0);
        // The last sample is inclusive, so a whole recording of n samples ends at n - 1.
        EXPECT_EQ(ci.analysis.lastSample, ci.audio.numSamples - 1);
        EXPECT_EQ(ci.analysis.frameCount, doc.frameCount());
        EXPECT_EQ(ci.analysis.binCount, doc.spectrum(0)->numFrqs());
        EXPECT_EQ(doc.numChannels(), 1);
        // The document is a little shorter than the recording, since a frame counts only if its
        // whole window of 0.1 s fits in. The tolerance leaves room for that.
        EXPECT_NEAR(doc.duration(), double(ci.audio.numSamples) / 44100.0, 0.2);
        EXPECT_DOUBLE_EQ(doc.duration(), doc.frameCount() * doc.spectrum(0)->specSampleTime());
        EXPECT_EQ(doc.lowestPitch(), 21);
        EXPECT_EQ(doc.highestPitch(), 108);
        EXPECT_EQ(doc.numKeys(), 88);
        // The pitch is estimated from the sound, so it only has to come close, unlike the exact
        // 440 expected for silence.
        EXPECT_NEAR(doc.stdPitchFrq(), 440.0, 15.0);
        EXPECT_EQ(doc.beatTab().musicTime(), CMusicTime(4, 4));
        EXPECT_EQ(doc.numVoices(), preset.numVoices());
        EXPECT_EQ(doc.toneTable().voiceCount(), preset.numVoices());
        EXPECT_EQ(doc.quantVoices().voiceCount(), preset.numVoices());
        EXPECT_FALSE(doc.toneTable().tones(0).empty());
        EXPECT_LT(CFraction(0, 1), doc.quantVoices().totalLength());
        EXPECT_EQ(doc.playCursor(), 0.0);
        EXPECT_EQ(doc.playStart(), 0.0);

        // Takes off the last suffix only, so both piano.wav and piano.mp3 give the title "piano".
        const QString title = QFileInfo(r.path).completeBaseName();
        EXPECT_EQ(doc.exportSettings().title, title);
        // The folder is the settings' last export folder (ExportFileNameFollowsTheLastExportFolder,
        // which may run beside this test in the same settings store).
        EXPECT_TRUE(doc.exportSettings().fileName.endsWith("/" + title));

        // The finishing run ended with its result installed, then announced its end.
        EXPECT_FALSE(doc.editor()->isFinishing());
        EXPECT_EQ(doc.editor()->finishingProgress(), 1.0);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toInt(), 0x30);
        EXPECT_EQ(order, QVector<QString>({"start", "changed", "end"}));
    }
}

TEST_F(RecogDocCreate, ExportFileNameFollowsTheLastExportFolder)
{
    QSettings settings;
    settings.setValue("app/lastFileDlgExportDir", "/srv/exports");
    settings.sync();
    RecogDoc doc;
    QString err;
    const bool ok = doc.createFromAudioFile(*s_melody, err);
    // The key is removed before the result is asserted. A failing assertion leaves the test at
    // once and would keep the folder in the stored settings for later runs.
    settings.remove("app/lastFileDlgExportDir");
    settings.sync();
    ASSERT_TRUE(ok) << err.toStdString();
    // Put together from the stored folder, a slash and the recording's name without its suffix.
    EXPECT_EQ(doc.exportSettings().fileName, "/srv/exports/melody");
    // Without the key: the documents folder.
    RecogDoc plain;
    ASSERT_TRUE(plain.createFromAudioFile(*s_melody, err)) << err.toStdString();
    EXPECT_EQ(plain.exportSettings().fileName, AppStatics::documentsDir() + "/melody");
}

TEST_F(RecogDocCreate, WithoutReceiversTheWholeRecordingIsAnalysed)
{
    // The test means something only if no TestKernel is alive. With nobody to answer, the request
    // has to go through as accepted with the full range.
    ASSERT_EQ(theKernel, nullptr);
    RecogDoc doc;
    QString err;
    ASSERT_TRUE(doc.createFromAudioFile(*s_piano, err)) << err.toStdString();
    EXPECT_TRUE(doc.contentInfo().accepted);
    EXPECT_EQ(doc.contentInfo().analysis.firstSample, 0);
    EXPECT_EQ(doc.contentInfo().analysis.lastSample, doc.contentInfo().audio.numSamples - 1);
    EXPECT_EQ(doc.exportSettings().title, "piano");
    EXPECT_FALSE(doc.toneTable().tones(0).empty());
}

// Takes the recordings from RecogDocCreate and adds the step to cancel as the parameter. The
// inherited suite setup runs again for this suite and fills the same statics, which the teardown
// had set to null.
class RecogDocCancel : public RecogDocCreate, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(RecogDocCancel, CancelEndsWithNothingLeft)
{
    const QString step = GetParam();
    // DIALOG is no progress step, so the kernel gets no step to cancel and the refusal comes
    // through the answer to the request instead.
    TestKernel k(step == "DIALOG" ? QString() : step);
    if (step == "DIALOG")
        k.answer = [](RecogContentInfo &info) { info.accepted = false; };
    RecogDoc doc;
    QSignalSpy finishing(doc.editor(), &RecogEditor::si_finishingChanged);
    QString err;
    EXPECT_FALSE(doc.createFromAudioFile(*s_piano, err));
    // This fixed text is how a caller tells a cancel from a real failure.
    EXPECT_EQ(err, "CANCEL");
    // The finishing run comes after the group, so no cancelled step may have started it.
    EXPECT_EQ(finishing.count(), 0);
    EXPECT_FALSE(doc.contentInfo().accepted);
    if (step == "LOAD") {
        EXPECT_TRUE(k.load->canceled);
        EXPECT_EQ(k.requests, 0);
    }
    // The group is created only after the request is accepted. A cancel while loading or in the
    // request therefore leaves none behind.
    EXPECT_EQ(k.group != nullptr, step != "LOAD" && step != "DIALOG");
    if (k.group) {
        // The group is gone, and no step after the cancelled one ran.
        EXPECT_GE(k.group->deletedSec, 0.0);
        // Tasks are walked in running order. For TUNE, SPEC and CARPET are passed over, TUNE must
        // be marked cancelled, and KEY and ONSETS must not have reported at all.
        bool after = false;
        for (const auto &task : k.group->tasks) {
            if (after) {
                EXPECT_EQ(task->reports, 0) << task->name.toStdString();
            }
            if (task->name == step) {
                EXPECT_TRUE(task->canceled);
                after = true;
            }
        }
        // Without this, a step missing from the group would pass unnoticed, because the checks in
        // the loop would never be reached.
        EXPECT_TRUE(after);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, RecogDocCancel,
                         ::testing::Values("LOAD", "DIALOG", "SPEC", "CARPET", "TUNE", "KEY", "ONSETS"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(RecogDocCreate, AnswersOfTheNewProjectRequest)
{
    // The request arrives accepted, with the recording and its whole length.
    TestKernel k;
    RecogContentInfo asked;
    k.answer = [&](RecogContentInfo &info) {
        // Copied before the answers are written, so the checks below see the request as it
        // arrived.
        asked = info;
        info.audio.singing = true;
        // Both ends are inclusive: 66149 - 22050 + 1 = 44100 samples, one second at 44100 Hz.
        info.analysis.firstSample = 22050;
        info.analysis.lastSample = 66149;
    };
    RecogDoc doc;
    QString err;
    ASSERT_TRUE(doc.createFromAudioFile(*s_melody, err)) << err.toStdString();
    EXPECT_TRUE(asked.accepted);
    EXPECT_EQ(asked.audio.channels, 1);
    EXPECT_EQ(asked.analysis.firstSample, 0);
    EXPECT_EQ(asked.analysis.lastSample, asked.audio.numSamples - 1);
    EXPECT_EQ(asked.audio.md5.size(), 32);
    // One second analysed, with the answers kept.
    EXPECT_TRUE(doc.contentInfo().audio.singing);
    EXPECT_EQ(doc.contentInfo().analysis.firstSample, 22050);
    // Frames whose whole window lies in the area: one window (0.1 s) less.
    EXPECT_NEAR(doc.duration(), 0.9, 0.02);
}

TEST_F(RecogDocCreate, StereoModeFollowsTheChannelsAndKaraoke)
{
    // Both channels the same: their difference (karaoke) is silent, their mean is not.
    const QString same = *s_dir + "/same.wav";
    // sox fills both channels from the single one, so left minus right is zero at each sample.
    ASSERT_TRUE(runTool("sox", {*s_melody, "-c", "2", same}));
    // The kernel lives only during the call, while the document is handed out through the
    // reference. An ASSERT in here leaves just the lambda, not the test.
    auto spectrumOf = [&](const QString &path, int karaoke, std::unique_ptr<RecogDoc> &doc) {
        TestKernel k;
        k.answer = [karaoke](RecogContentInfo &info) { info.analysis.karaoke = karaoke; };
        doc = std::make_unique<RecogDoc>();
        QString err;
        ASSERT_TRUE(doc->createFromAudioFile(path, err)) << err.toStdString();
        EXPECT_EQ(doc->contentInfo().analysis.karaoke, karaoke);
    };
    std::unique_ptr<RecogDoc> mean, karaoke, mono, monoKaraoke;
    spectrumOf(same, 0, mean);
    spectrumOf(same, 1, karaoke);
    spectrumOf(*s_melody, 0, mono);
    spectrumOf(*s_melody, 1, monoKaraoke);
    // Needed because of that: after a failed call a document may be null or unfinished, and the
    // lines below use all four.
    if (HasFatalFailure())
        return;
    EXPECT_GT(soundingBins(*mean->spectrum(0)), 1000);
    EXPECT_EQ(soundingBins(*karaoke->spectrum(0)), 0);
    // A mono recording is analysed from its one channel whatever was answered.
    const CWaveSpectrum &a = *mono->spectrum(0), &b = *monoKaraoke->spectrum(0);
    // The counts must agree first, since f indexes both spectra below.
    ASSERT_EQ(a.numSamples(), b.numSamples());
    for (int f = 0; f < a.numSamples(); ++f) {
        const std::vector<CSpecBin> &x = a.sample(f).bins, &y = b.sample(f).bins;
        ASSERT_EQ(x.size(), y.size());
        // Compared byte by byte without tolerance: the karaoke answer must have no effect at all
        // on a mono recording.
        ASSERT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(CSpecBin))) << f;
    }
}

TEST_F(RecogDocCreate, AreaBeyondTheRecordingReadsSilence)
{
    TestKernel k;
    int samples = 0;
    k.answer = [&](RecogContentInfo &info) {
        samples = info.audio.numSamples;
        // Moves the inclusive end 44100 samples, one second, past the last real sample.
        info.analysis.lastSample = info.audio.numSamples - 1 + 44100;
    };
    RecogDoc doc;
    QString err;
    ASSERT_TRUE(doc.createFromAudioFile(*s_melody, err)) << err.toStdString();
    // One second is added and one window of 0.1 s lost: a recording of 4 s would give 4.9 s.
    EXPECT_NEAR(doc.duration(), samples / 44100.0 + 1.0 - 0.1, 0.02);
    // The last half second lies wholly beyond the recording.
    const CWaveSpectrum &s = *doc.spectrum(0);
    // The first of these 50 frames reaches back about 0.6 s with its window, which still lies
    // inside the added second.
    for (int f = s.numSamples() - 50; f < s.numSamples(); ++f)
        EXPECT_EQ(soundingBins(s, f), 0) << f;
}

TEST_F(RecogDocCreate, SilenceIsAnalysedAt440InCMajor)
{
    const QString silence = *s_dir + "/silence.wav";
    // With -n sox has no input file, and trim cuts the endless silence to two seconds.
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", silence, "trim", "0", "2"}));
    RecogDoc doc;
    QString err;
    ASSERT_TRUE(doc.createFromAudioFile(silence, err)) << err.toStdString();
    // Compared exactly: with nothing to tune from, the standard value must stay untouched, and the
    // key must be the default one.
    EXPECT_EQ(doc.stdPitchFrq(), 440.0);
    EXPECT_EQ(doc.toneTable().key, CMusicKey());
    EXPECT_TRUE(doc.toneTable().tones(0).empty());
}

TEST_F(RecogDocCreate, RecordingRemovedAfterReadingFailsOnTheChecksum)
{
    const QString copy = *s_dir + "/vanishing.wav";
    // QFile::copy does not overwrite, so a file left from an earlier run would make the copy fail.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(*s_melody, copy));
    TestKernel k;
    // The file disappears at the first progress report. The direct connection runs the removal
    // inside the report itself, while the audio is still being read. The reading still gets
    // through, and the checksum, which needs the file again, is what fails.
    k.onLoadProt = [&](HeadlessWorkProt *prot) {
        QObject::connect(prot, &HeadlessWorkProt::si_reported, prot, [copy](double) { QFile::remove(copy); },
                         Qt::DirectConnection);
    };
    RecogDoc doc;
    QString err;
    EXPECT_FALSE(doc.createFromAudioFile(copy, err));
    EXPECT_EQ(err, QString::fromUtf8("Fehler beim Ermitteln der Prüfsumme von Datei '%1'.").arg(copy));
    // Shows the order of the steps: the checksum comes before the request, so nobody is asked
    // about a recording that cannot be identified.
    EXPECT_EQ(k.requests, 0);
    EXPECT_EQ(k.group, nullptr);
}

TEST_F(RecogDocCreate, BadRecordingsFailWithTheReadersMessage)
{
    const QString dir = makeTempDir("recogdoc-bad");
    QByteArray wav;
    {
        QFile f(*s_melody);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        wav = f.readAll();
    }
    // The rows cut a good file at telling places: 44 bytes are the header alone, 30 end inside it,
    // and 44 + 2 * 100 leave 100 samples, about 2 ms, far less than one window of 0.1 s.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {{"missing.wav", QByteArray()},
                {"text.wav", "this is no recording\n"},
                {"header-only.wav", wav.left(44)},
                {"cut-header.wav", wav.left(30)},
                {"short.wav", wav.left(44 + 2 * 100)},
                {"text.mp3", QByteArray(4096, 'x')}};
    for (const auto &r : rows) {
        const QString path = dir + "/" + r.name;
        // Null and empty differ here: a null array means that no file is written, which makes the
        // missing.wav case.
        if (!r.bytes.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(r.bytes);
        }
        TestKernel k;
        RecogDoc doc;
        QString err;
        EXPECT_FALSE(doc.createFromAudioFile(path, err)) << r.name;
        EXPECT_FALSE(err.isEmpty()) << r.name;
        // A broken file must not look like a user's cancel, which a caller could pass over in
        // silence.
        EXPECT_NE(err, "CANCEL") << r.name;
        EXPECT_FALSE(doc.contentInfo().accepted) << r.name;
        // The wording is not checked, only printed so that it can be read in the test log.
        std::cout << "[ message  ] " << r.name << ": " << err.toStdString() << "\n";
    }
}

} // namespace
