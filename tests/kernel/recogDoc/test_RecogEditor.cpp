// The finishing run of a recognition document's editor: one run at a time,
// its result installed once and announced before its end, a stopped run that
// installs nothing, voices without recognition that keep their tones, research
// paths, and a stress of stops and restarts while another thread reads the
// tones under the document's lock.
#include "kernel/recogDoc/RecogEditor.h"

#include "kernel/recogDoc/RecogDoc.h"

#include "AppStatics.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "DocTestSupport.h"
#include "NewProject.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

class RecogEditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_recording = new QString(twoVoiceRecording(makeTempDir("editor"))); }
    static void TearDownTestSuite()
    {
        delete s_recording;
        s_recording = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_recording->isEmpty());
        QString error;
        doc = newProject(*s_recording, &error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_EQ(doc->numVoices(), 2);
        for (int v = 0; v < 2; ++v) {
            recognised[v] = doc->toneTable().tones(v);
            ASSERT_FALSE(recognised[v].empty()) << v;
        }
    }

    // A marker tone list no recognition produces.
    static std::vector<RecogTone> marker()
    {
        RecogTone t;
        t.pitch = 30;
        t.startFrame = 3;
        t.endFrame = 4;
        return {t};
    }
    void waitForEnd()
    {
        while (doc->editor()->isFinishing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    static QString *s_recording;
    std::unique_ptr<RecogDoc> doc;
    std::vector<RecogTone> recognised[2];
};
QString *RecogEditorTest::s_recording = nullptr;

TEST_F(RecogEditorTest, CompletedRunInstallsOnceAndEndsAtOne)
{
    RecogEditor *editor = doc->editor();
    for (int v = 0; v < 2; ++v)
        doc->toneTable().tones(v) = marker();
    QSignalSpy changed(doc.get(), &AbstractDoc::si_changed);
    QSignalSpy finishing(editor, &RecogEditor::si_finishingChanged);
    QSignalSpy progress(editor, &RecogEditor::si_finishingProgressChanged);
    QVector<QString> order;
    QObject::connect(doc.get(), &AbstractDoc::si_changed, [&](int) { order << "changed"; });
    QObject::connect(editor, &RecogEditor::si_finishingChanged, [&](bool on) { order << (on ? "start" : "end"); });

    editor->startFinishing();
    EXPECT_TRUE(editor->isFinishing());
    // A second start while running starts nothing.
    editor->startFinishing();
    // The progress went back to 0 for the new run.
    ASSERT_GE(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toDouble(), 0.0);
    waitForEnd();

    EXPECT_EQ(order, QVector<QString>({"start", "changed", "end"}));
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0x30);
    EXPECT_EQ(finishing.count(), 2);
    EXPECT_EQ(progress.last().at(0).toDouble(), 1.0);
    EXPECT_EQ(editor->finishingProgress(), 1.0);
    for (int v = 0; v < 2; ++v)
        EXPECT_TRUE(doc->toneTable().tones(v) == recognised[v]) << v;
    // finishAndWait returns only after the run ended; the same input gives the same tones.
    editor->finishAndWait();
    EXPECT_FALSE(editor->isFinishing());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(doc->toneTable().tones(0) == recognised[0]);
}

TEST_F(RecogEditorTest, StoppedRunInstallsNothingAndStillEnds)
{
    RecogEditor *editor = doc->editor();
    doc->toneTable().tones(0) = marker();
    QSignalSpy changed(doc.get(), &AbstractDoc::si_changed);
    QSignalSpy finishing(editor, &RecogEditor::si_finishingChanged);
    editor->startFinishing();
    editor->stopFinishing();
    EXPECT_FALSE(editor->isFinishing());
    ASSERT_EQ(finishing.count(), 2);
    EXPECT_FALSE(finishing.at(1).at(0).toBool());
    // A stopped run's late reports change nothing.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(doc->toneTable().tones(0) == marker());
    EXPECT_EQ(finishing.count(), 2);
    // Stopping without a run does nothing.
    editor->stopFinishing();
    EXPECT_EQ(finishing.count(), 2);
}

TEST_F(RecogEditorTest, VoiceWithoutRecognitionKeepsItsTones)
{
    QVector<VoiceValues> values = doc->voiceTable().voiceValues();
    ASSERT_EQ(values.size(), 2);
    values[1].recog.active = false;
    doc->voiceTable().setVoiceValues(values);
    for (int v = 0; v < 2; ++v)
        doc->toneTable().tones(v) = marker();
    doc->editor()->finishAndWait();
    EXPECT_FALSE(doc->toneTable().tones(0) == marker());
    EXPECT_TRUE(doc->toneTable().tones(1) == marker());
}

TEST_F(RecogEditorTest, VoiceWithAnEmptyRangeStillEndsAtOne)
{
    // A voice left out for its empty pitch range counts no progress; the run
    // must still end at 1, or a finished run looks unfinished.
    QVector<VoiceValues> values = doc->voiceTable().voiceValues();
    values[1].recog.minPitch = 90;
    values[1].recog.maxPitch = 80;
    doc->voiceTable().setVoiceValues(values);
    QSignalSpy progress(doc->editor(), &RecogEditor::si_finishingProgressChanged);
    doc->editor()->finishAndWait();
    ASSERT_GE(progress.count(), 2);
    EXPECT_EQ(progress.last().at(0).toDouble(), 1.0);
    EXPECT_EQ(doc->editor()->finishingProgress(), 1.0);
    EXPECT_TRUE(doc->toneTable().tones(1).empty());
}

TEST_F(RecogEditorTest, MoreVoicesThanResultsAreLeftAlone)
{
    // The voices grow while a run works on the old set-up: the run's results
    // cover only the voices it was started with.
    doc->editor()->startFinishing();
    VoiceTable four;
    four.setDefault(4);
    doc->voiceTable() = four;
    doc->toneTable().reset(4);
    doc->toneTable().tones(3) = marker();
    waitForEnd();
    EXPECT_TRUE(doc->toneTable().tones(3) == marker());
    EXPECT_EQ(doc->quantVoices().voiceCount(), 4);
}

TEST_F(RecogEditorTest, DestructionStopsARun)
{
    QSignalSpy finishing(doc->editor(), &RecogEditor::si_finishingChanged);
    doc->editor()->startFinishing();
    doc.reset();
    EXPECT_EQ(finishing.count(), 2);
}

TEST_F(RecogEditorTest, ResearchModeDeliversThePitchPaths)
{
    AppStatics::setForschung(true);
    QString error;
    const std::unique_ptr<RecogDoc> research = newProject(*s_recording, &error);
    AppStatics::setForschung(false);
    ASSERT_TRUE(research) << error.toStdString();
    ASSERT_NE(research->researchPaths(), nullptr);
    EXPECT_TRUE(research->isResearchPathsValid());
    EXPECT_FALSE(research->researchPaths()->isEmpty());
    // Every start clears the flag; a stopped run leaves it cleared.
    research->editor()->startFinishing();
    EXPECT_FALSE(research->isResearchPathsValid());
    research->editor()->stopFinishing();
    EXPECT_FALSE(research->isResearchPathsValid());
    research->editor()->finishAndWait();
    EXPECT_TRUE(research->isResearchPathsValid());
    // Outside research mode nothing is delivered.
    EXPECT_EQ(doc->researchPaths(), nullptr);
    EXPECT_FALSE(doc->isResearchPathsValid());
}

TEST_F(RecogEditorTest, StopsAndRestartsWhileTonesAreRead)
{
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    RecogDoc *d = doc.get();
    std::thread reader([&] {
        while (!done.load()) {
            std::lock_guard<std::recursive_mutex> lock(d->toneMutex());
            long sum = 0;
            for (int v = 0; v < d->toneTable().voiceCount(); ++v)
                for (const RecogTone &t : d->toneTable().tones(v))
                    sum += t.pitch + t.startFrame;
            reads += sum > 0 ? 1 : 0;
        }
    });
    RecogEditor *editor = doc->editor();
    for (int i = 0; i < 12; ++i) {
        editor->startFinishing();
        if (i % 3 == 2)
            waitForEnd();
        else
            editor->stopFinishing();
    }
    editor->finishAndWait();
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    for (int v = 0; v < 2; ++v)
        EXPECT_TRUE(doc->toneTable().tones(v) == recognised[v]) << v;
}

} // namespace
