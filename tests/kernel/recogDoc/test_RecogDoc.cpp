// The recognition document itself: its defaults, the play position, the
// conversions between frames, seconds, rhythm time and score positions, the
// choice of the load by suffix and the save refused during a finishing run.
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"

#include "AppStatics.h"
#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraTestScores.h"
#include "wave/CWaveSpectrum.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "DocTestSupport.h"
#include "NewProject.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// Checks RecogDoc through its public methods, in two groups. The plain tests work mostly on a
// default-built document, whose placeholder spectra already give it a length, so play position and
// frame conversions need no audio. The RecogDocScore tests need a recognised project, which is
// made once and shared by the suite, while the score it is matched against is rebuilt for each
// test. The load test uses paths where no file exists and tells the readers apart by their
// messages. The save test makes a project of its own because it starts a finishing run on it.
TEST(RecogDoc, FreshDocumentHasItsDefaults)
{
    RecogDoc doc;
    EXPECT_EQ(doc.kind(), 0);
    EXPECT_EQ(doc.fileName(), "Unbenannt");
    EXPECT_EQ(doc.displayName(), "Unbenannt");
    EXPECT_EQ(doc.numChannels(), 2);
    EXPECT_EQ(doc.frameCount(), 10);
    // The length must equal ten time steps of the first spectrum, so seconds and frame count agree
    // from the start.
    EXPECT_DOUBLE_EQ(doc.duration(), 10 * doc.spectrum(0)->specSampleTime());
    EXPECT_EQ(doc.lowestPitch(), 21);
    EXPECT_EQ(doc.highestPitch(), 108);
    // Both ends of the pitch range count as keys: 108 - 21 + 1 = 88.
    EXPECT_EQ(doc.numKeys(), 88);
    EXPECT_DOUBLE_EQ(doc.stdPitchFrq(), 440.0);
    EXPECT_EQ(doc.playCursor(), 0.0);
    EXPECT_EQ(doc.playStart(), 0.0);
    EXPECT_FALSE(doc.contentInfo().accepted);
    // Compared with the voice table instead of a fixed number: tone table and quantised voices
    // must have one entry for each voice, whatever the default count is.
    EXPECT_EQ(doc.toneTable().voiceCount(), doc.voiceTable().numVoices());
    EXPECT_EQ(doc.quantVoices().voiceCount(), doc.voiceTable().numVoices());
    // The placeholder spectra: 10 frames of 1025 bins of an FFT of 2048 at 22050 Hz.
    for (int i = 0; i < 2; ++i) {
        const CWaveSpectrum &s = *doc.spectrum(i);
        EXPECT_EQ(s.numSamples(), 10);
        // An FFT of 2048 real samples gives 2048 / 2 + 1 = 1025 bins, and bin 1 lies at 22050 /
        // 2048, about 10.77 Hz.
        EXPECT_EQ(s.numFrqs(), 1025);
        EXPECT_DOUBLE_EQ(s.frq(1), 22050.0 / 2048.0);
        EXPECT_TRUE(s.isFFT());
        EXPECT_EQ(s.windowKind(), 1);
        EXPECT_DOUBLE_EQ(s.windowParam(), 2.0);
        EXPECT_DOUBLE_EQ(s.phaseTimeOffset(), 0.5 * s.windowTime());
    }
    // Outside research mode there are no research paths.
    EXPECT_EQ(doc.researchPaths(), nullptr);
    EXPECT_FALSE(doc.isResearchPathsValid());
    EXPECT_FALSE(doc.editor()->isFinishing());
}

TEST(RecogDoc, ResearchModeKeepsAnEmptyPathList)
{
    // The flag is static and shared by all tests, so it is on only while the document is built.
    // The checks run after it is off again: a document keeps the list it was built with.
    AppStatics::setForschung(true);
    RecogDoc doc;
    AppStatics::setForschung(false);
    ASSERT_NE(doc.researchPaths(), nullptr);
    EXPECT_TRUE(doc.researchPaths()->isEmpty());
    // An existing but empty list does not count as valid; the pointer alone says nothing about
    // that.
    EXPECT_FALSE(doc.isResearchPathsValid());
}

TEST(RecogDoc, PlayPositionIsClampedAndAnnouncedOnChange)
{
    RecogDoc doc;
    const double d = doc.duration();
    QSignalSpy cursor(&doc, &RecogDoc::si_playCursorChanged);
    QSignalSpy start(&doc, &RecogDoc::si_playStartChanged);
    // The rows build on each other, as each one starts from the position the row before left. 5 *
    // d is cut to d and announced, the d after it changes nothing, and the last row goes from d
    // back to 0 and is announced again. That makes three signals in all.
    const struct
    {
        double in;
        double stored;
        bool announced;
    } rows[] = {{0.0, 0.0, false}, {-3.0, 0.0, false}, {0.25 * d, 0.25 * d, true}, {0.25 * d, 0.25 * d, false},
                {5.0 * d, d, true},  {d, d, false},     {-0.0, 0.0, true}};
    for (const auto &r : rows) {
        // The spy keeps adding up, so each row is judged by the difference.
        const int before = cursor.count();
        doc.setPlayCursor(r.in);
        EXPECT_DOUBLE_EQ(doc.playCursor(), r.stored) << r.in;
        EXPECT_EQ(cursor.count() - before, r.announced ? 1 : 0) << r.in;
        doc.setPlayStart(r.in);
        EXPECT_DOUBLE_EQ(doc.playStart(), r.stored) << r.in;
    }
    // The start position got the same inputs, so its total must match the cursor's. Only the
    // totals are compared here, not the single rows.
    EXPECT_EQ(start.count(), cursor.count());
    // The signals carry the new and the old value.
    ASSERT_GE(cursor.count(), 2);
    // Signal 1 belongs to the 5 * d row: the new value is the clamped d, not the value passed in,
    // and the old one is 0.25 * d.
    EXPECT_DOUBLE_EQ(cursor.at(1).at(0).toDouble(), d);
    EXPECT_DOUBLE_EQ(cursor.at(1).at(1).toDouble(), 0.25 * d);
}

TEST(RecogDoc, FramesAndSecondsConvertWithNearestFrame)
{
    RecogDoc doc;
    const double frame = doc.duration() / doc.frameCount();
    EXPECT_DOUBLE_EQ(doc.frameToTime(4), 4 * frame);
    // This conversion keeps the fraction; rounding to a frame is left to timeToFrameIndex.
    EXPECT_DOUBLE_EQ(doc.timeToFrame(2.25 * frame), 2.25);
    // Halves round up, so 2.5 gives 3, and the result is kept within 0 to 9: 9.7 would round to 10
    // but gives 9. The first row divides by the frame time so that the product below is exactly
    // one second before the start.
    const struct
    {
        double frames;
        int index;
    } rows[] = {{-1.0 / frame, 0}, {-0.5, 0}, {-0.49, 0}, {0.49, 0}, {2.5, 3},  {3.49, 3},
                {9.0, 9},          {9.7, 9},  {10.0, 9}, {1e9, 9},  {-1e9, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(doc.timeToFrameIndex(r.frames * frame), r.index) << r.frames;
    // The end of the document is position 10, one past the last frame, and must still give a
    // usable index.
    EXPECT_EQ(doc.timeToFrameIndex(doc.duration()), doc.frameCount() - 1);
    EXPECT_EQ(doc.timeToFrameIndex(-1.0), 0);
}

// A score of one staff of 8 whole notes, one system, for the position
// conversions.
class RecogDocScore : public ::testing::Test
{
protected:
    // Recognition runs once for the whole suite. The document leaves its unique_ptr here, so
    // TearDownTestSuite has to delete it. The tests share it and must not change it.
    static void SetUpTestSuite()
    {
        QString error;
        s_doc = newProject(melodyRecording(makeTempDir("recogdoc-score")), &error).release();
        ASSERT_NE(s_doc, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_doc;
        s_doc = nullptr;
    }

    void SetUp() override
    {
        // Repeats the check of the suite setup, so that no test goes on to dereference a null
        // document.
        ASSERT_NE(s_doc, nullptr);
        score = lib.createEmptyDoc("score");
        ScoreLayoutTemplateParams p;
        // With a single system, each converted position must report system 0 and its system time
        // counts from the start of the score.
        p.systemCount = 1;
        p.firstSystemSigns = false;
        p.staffKeys = {0, 0};
        p.meter = Meter(4, 2);
        p.voicesPerStaff = {1, 2};
        ASSERT_TRUE(score->layout()->createEmptyTemplate(p, staviratest::twoStaffLayout().toUtf8()));
        QVector<ScoreChord> wholes;
        for (int i = 0; i < 8; ++i)
            wholes.append(staviratest::chord(0, {35}));
        ASSERT_TRUE(score->insertChordSequence({TPos(0, 0, 0, 0, 0, 0, 0)}, {wholes}, {}, {}, "", false, false));
    }

    static RecogDoc *s_doc;
    Stavira lib;
    StaviraDoc *score = nullptr;
};
RecogDoc *RecogDocScore::s_doc = nullptr;

TEST_F(RecogDocScore, RhythmTimeToScorePosition)
{
    // A whole note is 1536 units, so 1/4 gives 384 and 5/2 gives 3840. Parts of a unit are
    // rounded: 1/3072 is 0.5 and becomes 1, while 1/4096 is 0.375 and becomes 0. Negative time is
    // held at 0.
    const struct
    {
        CFraction m;
        int sysTime;
    } rows[] = {{CFraction(-1, 4), 0}, {CFraction(0, 1), 0}, {CFraction(1, 4), 384},
                {CFraction(1, 3), 512}, {CFraction(1, 3072), 1}, {CFraction(1, 4096), 0}, {CFraction(5, 2), 3840}};
    for (const auto &r : rows) {
        const TPos p = s_doc->musicTimeToTPos(r.m, score, -1, -1);
        EXPECT_EQ(p.system(), 0);
        EXPECT_EQ(p.GetSysTime(), r.sysTime) << r.m.numerator() << "/" << r.m.denominator();
    }
    // The staff and voice reach the position.
    const TPos onStaff = s_doc->musicTimeToTPos(CFraction(2, 1), score, 0, 0);
    EXPECT_EQ(onStaff.staff(), 0);
    EXPECT_EQ(onStaff.voice(), 0);
    // Two whole notes have passed by rhythm time 2, so the position is at the third one, index 2.
    EXPECT_EQ(onStaff.noteObj(), 2);
    // Seconds before the first beat are rhythm time 0.
    EXPECT_EQ(s_doc->timeToTPos(-5.0, score, -1, -1).GetSysTime(), 0);
}

TEST_F(RecogDocScore, ScorePositionToRhythmTimeAndSecondsStayInRange)
{
    const CFraction end = s_doc->scoreEnd();
    // The two limits make the later cases meaningful: the second note, at 1, must lie before the
    // end of the music and the eighth, at 7, behind it.
    ASSERT_LT(CFraction(1, 1), end);
    ASSERT_LT(end, CFraction(7, 1));
    // Before the score (a page position): 0.
    EXPECT_EQ(s_doc->tposToMusicTime(score, TPos::DrawObjs), CFraction(0, 1));
    EXPECT_EQ(s_doc->tposToTime(score, TPos::DrawObjs), 0.0);
    // On the second whole note: one whole.
    const TPos second(0, 0, 0, 1, 1536, 0, 0);
    // Note index 1 at unit 1536 gives 1536 / 1536 = 1.
    EXPECT_EQ(s_doc->tposToMusicTime(score, second), CFraction(1, 1));
    // On the eighth, after the score end: the score end, and at most the duration.
    const TPos eighth(0, 0, 0, 7, 7 * 1536, 0, 0);
    // The plain conversion would give 7 wholes, but the result is cut to the end of the music.
    EXPECT_EQ(s_doc->tposToMusicTime(score, eighth), end);
    const double t = s_doc->tposToTime(score, eighth);
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, s_doc->duration());
    // Round trip of a time inside the music.
    const double mid = s_doc->tposToTime(score, second);
    // Both bounds are strict, so a time that was merely clamped to the start or the end would
    // fail.
    EXPECT_GT(mid, 0.0);
    EXPECT_LT(mid, s_doc->duration());
}

TEST(RecogDoc, LoadChoosesTheReaderBySuffix)
{
    const QString dir = makeTempDir("recogdoc-load");
    struct Row
    {
        QString name;
        bool project;
    };
    // None of these files exists, so each load fails and only the message shows which reader was
    // tried. The two project suffixes count in upper, lower or mixed case; anything else, even a
    // name without a suffix, goes to the audio reader.
    for (const Row &r : {Row{"a.vltmr", true}, Row{"b.VLTTR", true}, Row{"c.Vltmr", true}, Row{"d.wav", false},
                         Row{"e.fspec", false}, Row{"f", false}}) {
        RecogDoc doc;
        QString err;
        EXPECT_FALSE(doc.load(dir + "/" + r.name, err)) << r.name.toStdString();
        EXPECT_FALSE(err.isEmpty());
        // The project reader is another road, with its own message.
        EXPECT_EQ(err.startsWith("Fehler beim Öffnen von Datei '" + dir + "/" + r.name + "': "), r.project)
            << r.name.toStdString() << ": " << err.toStdString();
        EXPECT_FALSE(doc.contentInfo().accepted);
    }
}

TEST(RecogDoc, SaveIsRefusedWhileRecognising)
{
    QString error;
    const std::unique_ptr<RecogDoc> doc = newProject(melodyRecording(makeTempDir("recogdoc-save")), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    doc->editor()->startFinishing();
    QString err;
    // The exact message below matters: a save that failed for another reason, such as the path,
    // would also return false.
    EXPECT_FALSE(doc->save(makeTempDir("recogdoc-save") + "/p.vltmr", err));
    EXPECT_EQ(err, QString::fromUtf8("Erkennung läuft - Speichern nicht möglich"));
    // Ends the run before the document is destroyed; the flag must be down as soon as the call
    // returns.
    doc->editor()->stopFinishing();
    EXPECT_FALSE(doc->editor()->isFinishing());
}

} // namespace
