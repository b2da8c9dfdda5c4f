// The notes of a moment and the event lists of automatic play.
#include "kernel/sound/CSoundSample.h"

#include <gtest/gtest.h>

namespace {

// Checks that notes inserted by pitch stay sorted and can be found by pitch, and that an event
// list looked up at a time yields the sample in force then.
CSoundSampleNote note(int pitch, int id)
{
    CSoundSampleNote n;
    n.pitch = quint8(pitch);
    n.id = id;
    return n;
}

TEST(CSoundSample, InsertByPitchKeepsTheOrderAndFindsTheFirst)
{
    CSoundSample s;
    // The ids record arrival: the first 60 gets 60 * 10 + 1 = 601, the second 603, so the id at
    // index 0 tells which of them came first.
    for (int p : {64, 60, 67, 60, 72})
        s.insertByPitch(note(p, p * 10 + s.size()));
    QVector<int> pitches;
    for (const CSoundSampleNote &n : s.notes())
        pitches << n.pitch;
    EXPECT_EQ(pitches, QVector<int>({60, 60, 64, 67, 72}));
    EXPECT_EQ(s.indexOfPitch(60), 0);
    EXPECT_EQ(s[0].id, 601); // equal pitches keep the order they came in
    EXPECT_EQ(s.indexOfPitch(67), 3);
    EXPECT_EQ(s.indexOfPitch(61), -1);
}

TEST(CSoundSample, EventListGivesTheSampleAtTheLastKeyNotAbove)
{
    const CSoundSampleEventList list{{0.0, CSoundSample()}, {0.5, CSoundSample()}, {1.0, CSoundSample()}};
    CSoundSampleEventList marked = list;
    marked[0.0].append(note(60, 1));
    marked[0.5].append(note(62, 2));
    const struct
    {
        // The key 1.0 keeps its empty sample, so from there on nothing sounds; -3.0 lies before
        // the first key and still gets the first sample.
        double r;
        int pitch; // -1: empty
    } rows[] = {{-3.0, 60}, {0.0, 60}, {0.49, 60}, {0.5, 62}, {0.99, 62}, {1.0, -1}, {7.0, -1}};
    for (const auto &row : rows) {
        const CSoundSample s = eventListSampleAt(marked, row.r);
        EXPECT_EQ(s.isEmpty() ? -1 : s[0].pitch, row.pitch) << row.r;
    }
    EXPECT_TRUE(eventListSampleAt(CSoundSampleEventList(), 0.3).isEmpty());
}

} // namespace
