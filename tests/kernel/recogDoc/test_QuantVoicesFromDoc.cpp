// The voice table's staves and transpositions, and the quantised voices built from
// a document's tone and voice tables.
#include "kernel/recogDoc/QuantVoicesInput.h"
#include "kernel/recogDoc/RecogToneTable.h"
#include "kernel/recogDoc/VoiceTable.h"

#include "wave/BeatTab.h"

#include <gtest/gtest.h>

#include <algorithm>

void PrintTo(const CFraction &f, std::ostream *os)
{
    *os << f.numerator() << "/" << f.denominator();
}

namespace {

CFraction fr(int n, int d = 1)
{
    return CFraction(n, d);
}

// Staff "Klarinette" with two voices, sounding a whole tone below its notes; staff
// "Horn" whose transposition sits on its second sound only; an empty staff; a
// one-voice staff.
const char *const LAYOUT = R"(<layout>
  <staves>
    <staffLayout description="Klarinette">
      <sound instr="71" transpose="-2"/>
      <sound instr="71" transpose="5"/>
    </staffLayout>
    <staffLayout description="Horn">
      <sound instr="60"/>
      <sound instr="60" transpose="-7"/>
    </staffLayout>
    <staffLayout description="Leer"/>
    <staffLayout>
      <sound instr="1"/>
    </staffLayout>
  </staves>
</layout>)";

TEST(VoiceTable, DefaultTableIsOneStaffWithOneVoice)
{
    VoiceTable t;
    EXPECT_EQ(t.numStaves(), 1);
    EXPECT_EQ(t.numVoices(), 1);
    EXPECT_EQ(t.staffName(0), QStringLiteral("Stimme 1"));
    EXPECT_EQ(t.staffTranspositions(), QVector<qint32>{0});
    EXPECT_TRUE(t.xml().startsWith(QStringLiteral("<layout>    <distances>        <staffLines small=\"1.2\"")));
    EXPECT_FALSE(t.xml().contains(QLatin1Char('\'')));

    t.setDefault(3);
    EXPECT_EQ(t.numStaves(), 3);
    EXPECT_EQ(t.voicesPerStaff(), (QVector<qint32>{1, 1, 1}));
    EXPECT_EQ(t.staffName(2), QStringLiteral("Stimme 3"));
}

TEST(VoiceTable, StavesVoicesAndTranspositionsFromTheLayout)
{
    VoiceTable t;
    t.setXml(QString::fromUtf8(LAYOUT));
    EXPECT_EQ(t.numStaves(), 4);
    EXPECT_EQ(t.numVoices(), 5);
    EXPECT_EQ(t.voicesPerStaff(), (QVector<qint32>{2, 2, 0, 1}));
    EXPECT_EQ(t.staffTranspositions(), (QVector<qint32>{-2, 0, 0, 0}));
    EXPECT_EQ(t.staffName(1), QStringLiteral("Horn"));
    EXPECT_EQ(t.staffName(3), QString());

    const int expected[5][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {3, 0}};
    for (int v = 0; v < 5; ++v) {
        int staff = -1, inStaff = -1;
        EXPECT_EQ(t.staffOfVoice(v, staff, inStaff), v);
        EXPECT_EQ(staff, expected[v][0]) << v;
        EXPECT_EQ(inStaff, expected[v][1]) << v;
        EXPECT_EQ(t.voiceIndex(staff, inStaff), v);
    }
    int staff = -1, inStaff = -1;
    EXPECT_EQ(t.staffOfVoice(9, staff, inStaff), 5);
    EXPECT_EQ(staff, 4);

    t.setXml(QStringLiteral("<layout><staves><staffLayout>"));
    EXPECT_EQ(t.numStaves(), 0);
    EXPECT_EQ(t.numVoices(), 0);
    EXPECT_EQ(t.staffOfVoice(0, staff, inStaff), 0);
    EXPECT_EQ(staff, 0);
}

TEST(QuantVoicesInput, TonesInStartOrderWithSpellingAndStaffTransposition)
{
    VoiceTable voices;
    voices.setXml(QString::fromUtf8(LAYOUT));
    RecogToneTable tones;
    tones.reset(6);
    RecogTone a, b, c;
    a.pitch = 63;
    a.quantStart = fr(1, 4);
    a.quantEnd = fr(1, 2);
    a.start = a.quantStart;
    a.flag = -1;
    b.pitch = 61;
    b.quantStart = fr(0);
    b.quantEnd = fr(1, 4);
    b.flag = 0x70001; // only the low 16 bits choose the spelling
    c = b;
    c.pitch = 66;
    c.flag = 0;
    tones.tones(0) = {a, b, c};
    tones.tones(5) = {b};
    tones.reindex(-1, false, true);

    const std::vector<QuantVoiceTones> in = quantVoicesInput(voices, tones);
    ASSERT_EQ(in.size(), 6u);
    ASSERT_EQ(in[0].pitches.size(), 3u);
    EXPECT_EQ(in[0].starts.back(), fr(1, 4));
    EXPECT_EQ(in[0].ends.back(), fr(1, 2));
    EXPECT_EQ(in[0].toneIndices.back(), 0);
    EXPECT_EQ(in[0].toneSettings.back().spellingVariant, -1);
    EXPECT_EQ(in[0].transposition, -2);
    EXPECT_EQ(in[1].transposition, -2);
    EXPECT_EQ(in[2].transposition, 0);
    // The voice table knows five voices; the sixth is written untransposed.
    EXPECT_EQ(in[5].transposition, 0);
    ASSERT_EQ(in[5].toneSettings.size(), 1u);
    EXPECT_EQ(in[5].toneSettings[0].spellingVariant, 1);

    QuantVoices q;
    q.rebuild(in, tones.key, CMusicTime(4, 4), fr(0), 0.0);
    // Voice 0 on the clarinet staff, written a whole tone up in D major: the chord
    // C sharp + F sharp (sharps, then the default spelling) becomes D sharp + G sharp,
    // the flat-spelled E flat becomes F.
    ASSERT_GE(q.elements(0).size(), 2u);
    EXPECT_EQ(q.elements(0)[0].notes, (std::vector<QuantNote>{QuantNote(61, 1, 1), QuantNote(64, 1, 2)}));
    EXPECT_EQ(q.elements(0)[1].notes, std::vector<QuantNote>{QuantNote(63, 0, 0)});
    EXPECT_EQ(q.totalLength(), fr(1));
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(q.starts(v).back(), fr(1)) << v;
}

// A C-D-E-F-G melody in quarters after a lead-in, as note recognition would hand
// it over in spectrum frames: both quantisation passes, then the quantised voices.
TEST(QuantVoicesInput, MelodyThroughBothPassesBecomesQuarters)
{
    BeatTab beatTab;
    beatTab.init(600, 0.01);
    QVector<BeatTabBeat> beats;
    for (int k = 0; k < 11; ++k)
        beats.append(BeatTabBeat(50 + 50 * k, 1 + k / 4, k % 4));
    beatTab.setBeats(beats);

    RecogToneTable tones;
    tones.reset(1);
    const int pitches[5] = {60, 62, 64, 65, 67};
    std::vector<RecogTone> list;
    for (int k = 0; k < 5; ++k) {
        RecogTone t;
        t.pitch = pitches[k];
        // Slightly off the beat, as a real onset is.
        t.startFrame = 50 + 50 * k + (k % 2 ? 2 : -1);
        t.endFrame = 50 + 50 * (k + 1) - 3;
        list.push_back(t);
    }
    std::reverse(list.begin(), list.end());
    tones.tones(0) = list;
    tones.reindex(0, true, false);
    tones.setRhythmTimes(0, beatTab, QVector<CQuantSettings>());
    tones.reindex(0, false, true);
    tones.calcAlignedTimes(0, beatTab);

    QuantVoices q;
    q.rebuild(beatTab, quantVoicesInput(VoiceTable(), tones), tones.key);
    const std::vector<QuantElem> &e = q.elements(0);
    ASSERT_GE(e.size(), 5u);
    const int steps[5] = {60, 61, 62, 63, 64};
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(e[size_t(k)].notes.size(), 1u) << k;
        EXPECT_EQ(e[size_t(k)].notes[0].step, steps[k]) << k;
        EXPECT_EQ(e[size_t(k)].notes[0].alteration, 0) << k;
        EXPECT_EQ(e[size_t(k)].durCode, 4) << k;
        EXPECT_EQ(e[size_t(k)].flags, 0u) << k;
        EXPECT_EQ(e[size_t(k)].notes[0].toneIndex, 4 - k) << k;
        EXPECT_EQ(q.starts(0)[size_t(k)], fr(k, 4)) << k;
    }
    // The recording ends eleven quarters after the first beat: rests up to the
    // bar line after it.
    EXPECT_EQ(q.maxEnd(), fr(2));
    EXPECT_EQ(q.totalLength(), fr(3));
}

} // namespace
