#pragma once
// What the undo tests share: a recognised two-voice document per test, a
// snapshot of everything the operations change, and waiting for a finishing
// run on the GUI thread.
#include "kernel/recogDoc/RecogDoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace testing::marisco {

// Everything an operation may change, compared field by field.
struct DocState
{
    explicit DocState(const RecogDoc &doc);
    bool operator==(const DocState &o) const;
    bool operator!=(const DocState &o) const { return !(*this == o); }

    double stdPitchHz;
    CMusicKey key;
    RecogParams params;
    CQuantSettings quant;
    RecogExportSettings exportSettings;
    QString voiceXml;
    QVector<VoiceValues> voiceValues;
    RecogToneLists tones;
    CMusicTime musicTime;
    QVector<BeatTabMark> marks;
};
std::ostream &operator<<(std::ostream &os, const DocState &s);

// Processes events until no finishing run is active.
void waitForRun(RecogDoc &doc);

// A fixture with a fresh document of the two-voice recording (both voices
// recognised and holding tones) per test.
class UndoDocTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The tone lists with one tone of a voice moved up a semitone.
    RecogToneLists withRaisedTone(int voice, int index = 0) const;

    static QString *s_recording;
    std::unique_ptr<RecogDoc> doc;
};

} // namespace testing::marisco
