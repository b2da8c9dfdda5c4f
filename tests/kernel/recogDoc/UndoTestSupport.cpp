/*
 * Gives undo tests a document to change and a way to compare its states. The recording is made
 * once per suite and shared through a static pointer, while SetUp() analyses it anew, so no test
 * sees another's edits. A test takes a DocState before and after an operation and compares the
 * two.
 */
#include "UndoTestSupport.h"

#include "kernel/recogDoc/RecogEditor.h"

#include <QCoreApplication>

#include "DocTestSupport.h"
#include "NewProject.h"
#include "TestSupport.h"

namespace testing::marisco {

// The members are values, not references, so later edits of the document leave the snapshot as it
// was.
DocState::DocState(const RecogDoc &doc)
    : stdPitchHz(doc.stdPitchFrq()), key(doc.toneTable().key), params(doc.toneTable().params),
      quant(doc.toneTable().quant), exportSettings(doc.exportSettings()), voiceXml(doc.voiceTable().xml()),
      voiceValues(doc.voiceTable().voiceValues()), tones(doc.toneTable().tones()),
      musicTime(doc.beatTab().musicTime()), marks(doc.beatTab().marks())
{
}

// Doubles are compared exactly, so an undo must bring back the very same pitch. A new field has to
// be added here and in the constructor.
bool DocState::operator==(const DocState &o) const
{
    return stdPitchHz == o.stdPitchHz && key == o.key && params == o.params && quant == o.quant &&
           exportSettings == o.exportSettings && voiceXml == o.voiceXml && voiceValues == o.voiceValues &&
           tones == o.tones && musicTime == o.musicTime && marks == o.marks;
}

// Only a summary: states that differ in params or quant alone print alike. A voice with four tones
// shows as "4+" when active and "4-" when not.
std::ostream &operator<<(std::ostream &os, const DocState &s)
{
    os << "{" << s.stdPitchHz << " Hz, key " << s.key.fifths << (s.key.minor ? "m" : "") << ", "
       << s.musicTime.numerator << "/" << s.musicTime.denominator << ", " << s.marks.size() << " marks, voices";
    for (size_t v = 0; v < s.tones.size(); ++v)
        os << " " << s.tones[v].size() << (v < size_t(s.voiceValues.size()) && s.voiceValues[int(v)].recog.active
                                               ? "+"
                                               : "-");
    return os << ", title \"" << s.exportSettings.title.toStdString() << "\"}";
}

void waitForRun(RecogDoc &doc)
{
    // Returns at once when no run is active; otherwise the state is read again after each round of
    // events.
    while (doc.editor()->isFinishing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString *UndoDocTest::s_recording = nullptr;

void UndoDocTest::SetUpTestSuite()
{
    s_recording = new QString(twoVoiceRecording(makeTempDir("undo")));
}

void UndoDocTest::TearDownTestSuite()
{
    delete s_recording;
    s_recording = nullptr;
}

void UndoDocTest::SetUp()
{
    // A failed sox call shows up here as an empty path, and the fatal assertion keeps the test
    // body from running.
    ASSERT_FALSE(s_recording->isEmpty());
    QString error;
    doc = newProject(*s_recording, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    ASSERT_EQ(doc->numVoices(), 2);
    for (int v = 0; v < 2; ++v)
        ASSERT_FALSE(doc->toneTable().tones(v).empty()) << v;
}

// Works on a copy, so the document stays unchanged. The voice and index must exist, as nothing
// checks them here; SetUp() makes sure index 0 does in both voices.
RecogToneLists UndoDocTest::withRaisedTone(int voice, int index) const
{
    RecogToneLists lists = doc->toneTable().tones();
    lists[size_t(voice)][size_t(index)].pitch += 1;
    return lists;
}

} // namespace testing::marisco
