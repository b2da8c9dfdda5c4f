// The score document of the score library stand-in: template, signs, note
// objects and their positions, systems and time, division, properties and draw
// objects.
#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraTestScores.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {

using staviratest::chord;
using staviratest::rest;
using staviratest::twoStaffLayout;

// Each test has its own library, which creates the documents and keeps the text of the last
// failure in lastError(). The layout is the one of twoStaffLayout(): voice 0 in the upper staff,
// voices 0 and 1 in the lower.
class StaviraDocTest : public ::testing::Test
{
protected:
    // Two staves (treble with one voice, "F4-" with two), 3/4, keys +2 and -1.
    StaviraDoc *makeDoc(bool signs, int systems = 1)
    {
        StaviraDoc *doc = lib.createEmptyDoc("doc");
        ScoreLayoutTemplateParams p;
        p.systemCount = systems;
        p.firstSystemSigns = signs;
        p.staffKeys = {2, -1};
        // The second number is a duration step, not a denominator: step 2 is the quarter of 384
        // ticks, so Meter(3, 2) is 3/4 and a bar lasts 1152 ticks.
        p.meter = Meter(3, 2);
        p.voicesPerStaff = {1, 2};
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and makeDoc has
        // to return the document.
        EXPECT_TRUE(doc->layout()->createEmptyTemplate(p, twoStaffLayout().toUtf8())) << lib.lastError().toStdString();
        return doc;
    }

    Stavira lib;
};

TEST_F(StaviraDocTest, FirstSystemOpensWithClefKeyAndTimeAsNoteObjects)
{
    StaviraDoc *doc = makeDoc(true);
    EXPECT_EQ(doc->numSystems(), 1);
    // The first four numbers of a TPos are system, staff, voice and the index in that voice. With
    // signs on, indexes 0, 1 and 2 hold clef, key and time, and music starts at index 3. The signs
    // stand in each voice, so the lower staff's second voice has them too.
    EXPECT_EQ(doc->numNoteObjs(TPos(0, 0, 0, 0, 0, 0, 0)), 3);
    const StaviraNoteObj *clef = doc->noteObj(TPos(0, 0, 0, 0, 0, 0, 0));
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->kind, StaviraNoteObj::CLEF);
    EXPECT_EQ(clef->value, Clef::TREBLE);
    EXPECT_EQ(doc->noteObj(TPos(0, 0, 0, 1, 0, 0, 0))->value, 2);
    const StaviraNoteObj *time = doc->noteObj(TPos(0, 1, 1, 2, 0, 0, 0));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->kind, StaviraNoteObj::TIME);
    EXPECT_EQ(time->meter, Meter(3, 2));
    EXPECT_EQ(doc->noteObj(TPos(0, 1, 1, 0, 0, 0, 0))->clef(), Clef(Clef::BASS_OCTAVE_DOWN));
    EXPECT_EQ(doc->noteObj(TPos(0, 1, 0, 1, 0, 0, 0))->value, -1);
    EXPECT_EQ(doc->noteObj(TPos(0, 1, 0, 3, 0, 0, 0)), nullptr);
    EXPECT_EQ(doc->contentEnd(), 0);
    // Voices the layout does not have hold nothing.
    EXPECT_EQ(doc->numNoteObjs(TPos(0, 0, 1, 0, 0, 0, 0)), 0);
    EXPECT_EQ(doc->numNoteObjs(TPos(0, 2, 0, 0, 0, 0, 0)), 0);

    // Without the flag the signs are not note objects.
    EXPECT_EQ(makeDoc(false)->numNoteObjs(TPos(0, 1, 1, 0, 0, 0, 0)), 0);
}

TEST_F(StaviraDocTest, LayoutKeepsTheTextAsGivenAndReadsStaves)
{
    StaviraDoc *doc = makeDoc(true);
    EXPECT_EQ(doc->layout()->content(), twoStaffLayout().toUtf8());
    EXPECT_EQ(doc->layout()->numStaves(), 2);
    EXPECT_EQ(doc->layout()->staffNumVoices(0), 1);
    EXPECT_EQ(doc->layout()->staffNumVoices(1), 2);
    EXPECT_EQ(doc->layout()->staffNumVoices(2), 0);
    EXPECT_EQ(doc->layout()->staffName(1), QString::fromUtf8("Baß"));
    // The 1.8 mm of the layout come back as 180: the document counts this distance in hundredths
    // of a millimetre.
    EXPECT_DOUBLE_EQ(doc->staffLineDist(TPos()), 180.0);
}

// Each staff's first <distances> and first <sound> count; damaged values are
// held within reach; a second <staves> and a staff's later elements are not
// read.
TEST_F(StaviraDocTest, LayoutReadsEachStaffsDistancesAndSound)
{
    const QByteArray xml = "<layout><distances><staffLines normal=\"1.8\"/></distances><staves>"
                           "<staffLayout><distances top=\"5\" bottom=\"3\" group=\"2\"/><distances top=\"9\"/>"
                           "<sound instr=\"71\" transpose=\"-2\"/><sound instr=\"5\"/></staffLayout>"
                           "<staffLayout><distances top=\"-4\" bottom=\"99999\"/>"
                           "<sound instr=\"300\" percussion=\"TRUE\"/></staffLayout>"
                           "<staffLayout/></staves>"
                           "<staves><staffLayout><distances top=\"7\"/><sound instr=\"9\"/></staffLayout></staves>"
                           "</layout>";
    StaviraDoc *doc = lib.createEmptyDoc("doc");
    ScoreLayoutTemplateParams p;
    p.voicesPerStaff = {1, 1, 1};
    ASSERT_TRUE(doc->layout()->createEmptyTemplate(p, xml)) << lib.lastError().toStdString();
    const StaviraLayout &layout = *doc->layout();
    ASSERT_EQ(layout.numStaves(), 3);
    // The first staff keeps 5 and 71 and ignores its second elements with 9 and 5. In the second
    // staff top -4 is raised to 0 and bottom 99999 cut to 1000, while instr 300 falls back to 0
    // and TRUE counts despite its capitals. The empty third staff gives zeros.
    const struct
    {
        int top, bottom, group, instr;
        bool percussion;
        int transpose;
    } rows[] = {{5, 3, 2, 71, false, -2}, {0, 1000, 0, 0, true, 0}, {0, 0, 0, 0, false, 0}, {0, 0, 0, 0, false, 0}};
    // The loop runs one past the three staves. Index 3 has to give zeros; if the second staves
    // element were read, top 7 and instr 9 would turn up there.
    for (int s = 0; s < 4; ++s) {
        const StaviraLayout::StaffDistances d = layout.staffDistances(s);
        const StaviraLayout::StaffSound sound = layout.staffSound(s);
        EXPECT_EQ(d.top, rows[s].top) << s;
        EXPECT_EQ(d.bottom, rows[s].bottom) << s;
        EXPECT_EQ(d.group, rows[s].group) << s;
        EXPECT_EQ(sound.instr, rows[s].instr) << s;
        EXPECT_EQ(sound.percussion, rows[s].percussion) << s;
        EXPECT_EQ(sound.transpose, rows[s].transpose) << s;
    }
}

TEST(Clef, LayoutWordsGiveTheirCodes)
{
    const struct
    {
        const char *word;
        int code;
    } rows[] = {{"treble", 88}, {"bass", 74}, {"alto", 81}, {"G2-", 152}, {"F4-", 138}, {"tenor", 88}, {"", 88}};
    for (const auto &row : rows)
        EXPECT_EQ(Clef::fromLayoutName(row.word).code(), row.code) << row.word;
    // The code 138 is 2 + 1 * 8 + 2 * 64, for form, line and octave. The code of "bass", 74, is
    // one octave step of 64 less.
    const Clef c(Clef::BASS_OCTAVE_DOWN);
    EXPECT_EQ(c.form(), 2);
    EXPECT_EQ(c.line(), 1);
    EXPECT_EQ(c.octave(), 2);
}

struct BadTemplate
{
    const char *what;
    QByteArray xml;
    QVector<int> voices;
    QVector<int> keys;
    int systems;
};

TEST_F(StaviraDocTest, BadTemplatesLeaveTheDocumentAsItWas)
{
    const QByteArray good = twoStaffLayout().toUtf8();
    // The rows with the good layout fail by one value: one voice count for two staves, 17 voices,
    // key 8, or one system more than MAX_SYSTEMS. The others pair harmless numbers with a text
    // that cannot be used, such as one with the byte 0xff, which UTF-8 never contains.
    const BadTemplate rows[] = {
        {"not well-formed", "<layout><staves>", {}, {}, 1},
        {"wrong root", "<score/>", {}, {}, 1},
        {"DTD", "<!DOCTYPE layout [<!ENTITY a \"x\">]><layout/>", {}, {}, 1},
        {"voice counts", good, {1}, {}, 1},
        {"too many voices", good, {1, 17}, {}, 1},
        {"key", good, {1, 1}, {0, 8}, 1},
        {"systems", good, {1, 1}, {}, StaviraLayout::MAX_SYSTEMS + 1},
        {"not UTF-8", QByteArray("<layout a=\"\xff\"/>"), {}, {}, 1},
    };
    StaviraDoc *doc = makeDoc(true);
    for (const BadTemplate &row : rows) {
        // Cleared for each row, as the message of the row before would otherwise satisfy the check
        // below.
        lib.setLastError(QString());
        ScoreLayoutTemplateParams p;
        p.voicesPerStaff = row.voices;
        p.staffKeys = row.keys;
        p.systemCount = row.systems;
        EXPECT_FALSE(doc->layout()->createEmptyTemplate(p, row.xml)) << row.what;
        EXPECT_TRUE(lib.lastError().startsWith("Die Partitur 'doc' kann das Layout nicht")) << row.what;
        EXPECT_EQ(doc->layout()->content(), good) << row.what;
        EXPECT_EQ(doc->numNoteObjs(TPos()), 3) << row.what;
    }
}

TEST_F(StaviraDocTest, ChordsGoBehindTheSignsAndPositionsFollowTheirTimes)
{
    StaviraDoc *doc = makeDoc(true);
    TPos upper(0, 0, 0, 0, 0, 0, 0), lower(0, 1, 1, 0, 0, 0, 0);
    // An index equal to the number of objects means append. numNoteObjs looks at the voice and not
    // at the index, so the chords go in from index 3, behind the signs.
    upper.setNoteObj(doc->numNoteObjs(upper));
    lower.setNoteObj(doc->numNoteObjs(lower));
    const QVector<QVector<ScoreChord>> chords = {
        {chord(2, {35}), chord(1, {36, 38}), chord(2, {37}, ScoreChord::DOTTED)}, // 384 + 768 + 576
        {rest(0)}};
    ASSERT_TRUE(doc->insertChordSequence({upper, lower}, chords, {true, true}, {QColor("#c00000"), QColor()}, "",
                                         false, false));
    EXPECT_EQ(doc->numNoteObjs(upper), 6);
    EXPECT_EQ(doc->numNoteObjs(lower), 4);
    EXPECT_EQ(doc->contentEnd(), 1728);
    EXPECT_EQ(doc->systemDuration(0), 1728);
    EXPECT_EQ(doc->noteObj(TPos(0, 0, 0, 4, 0, 0, 0))->start, 384);
    EXPECT_EQ(doc->noteObj(TPos(0, 0, 0, 4, 0, 0, 0))->color, QColor("#c00000"));
    EXPECT_FALSE(doc->noteObj(TPos(0, 1, 1, 3, 0, 0, 0))->color.isValid());
    EXPECT_TRUE(doc->chordsMeta().beamByMeter);

    // A time inside the half note points at it; the kept time comes back, and
    // MakeValid moves it to the chord's start.
    TPos p;
    p.SetFromSysTime(doc, 0, 700, 0, 0);
    EXPECT_EQ(p.noteObj(), 4);
    EXPECT_EQ(p.GetSysTime(), 700);
    p.MakeValid(doc);
    EXPECT_EQ(p.GetSysTime(), 384);
    EXPECT_EQ(doc->absTime(p), 384);
    // Exactly on a start: that chord; behind the content: the end.
    p.SetFromSysTime(doc, 0, 0, 0, 0);
    EXPECT_EQ(p.noteObj(), 3);
    p.SetFromSysTime(doc, 0, 5000, 0, 0);
    EXPECT_EQ(p.noteObj(), 6);
    p.MakeValid(doc);
    EXPECT_EQ(p.GetSysTime(), 1728);
    // No particular voice: the latest start of any voice at or before the time.
    p.SetFromSysTime(doc, 0, 1200, -1, -1);
    // Staff and voice -1 stand for no voice, so noteObj() stays 0 and the time alone counts. The
    // starts are 0, 384 and 1152 above and 0 below; the latest not after 1200 is 1152.
    EXPECT_EQ(p.noteObj(), 0);
    p.MakeValid(doc);
    EXPECT_EQ(p.GetSysTime(), 1152);
    // A page position stays as it is.
    TPos page = TPos::DrawObjs;
    page.MakeValid(doc);
    EXPECT_EQ(page, TPos::DrawObjs);
    EXPECT_EQ(doc->absTime(page), -1);

    // Inserting before the half note moves the rest of the voice back.
    ASSERT_TRUE(doc->insertChordSequence({TPos(0, 0, 0, 4, 0, 0, 0)}, {{chord(3, {40})}}, {}, {}, "", false, false));
    // The eighth lasts 192 ticks and takes index 4 with start 384. The half note becomes index 5
    // and starts at 384 + 192 = 576, and the end moves from 1728 to 1920.
    EXPECT_EQ(doc->noteObj(TPos(0, 0, 0, 4, 0, 0, 0))->start, 384);
    EXPECT_EQ(doc->noteObj(TPos(0, 0, 0, 5, 0, 0, 0))->start, 576);
    EXPECT_EQ(doc->contentEnd(), 1920);
}

TEST_F(StaviraDocTest, RefusedSequencesChangeNothing)
{
    StaviraDoc *doc = makeDoc(true);
    ScoreChord tooShort = chord(2, {35});
    tooShort.durationStep = 10;
    // The voice holds three signs, so index 3 would append and index 4 would leave a gap. The last
    // three rows use the valid index 3, so that the lists or the duration step must be the cause.
    // Step 10 is one past the shortest value, 1/512 at step 9.
    const struct
    {
        const char *what;
        QVector<TPos> positions;
        QVector<QVector<ScoreChord>> chords;
        QVector<QColor> colors;
    } rows[] = {
        {"index beyond the voice", {TPos(0, 0, 0, 4, 0, 0, 0)}, {{chord(2, {35})}}, {}},
        {"voice beyond the staff", {TPos(0, 0, 1, 0, 0, 0, 0)}, {{chord(2, {35})}}, {}},
        {"system beyond the score", {TPos(1, 0, 0, 0, 0, 0, 0)}, {{chord(2, {35})}}, {}},
        {"page position", {TPos::DrawObjs}, {{chord(2, {35})}}, {}},
        {"lists of different lengths", {TPos(0, 0, 0, 3, 0, 0, 0)}, {}, {}},
        {"colours of different length", {TPos(0, 0, 0, 3, 0, 0, 0)}, {{chord(2, {35})}}, {Qt::red, Qt::blue}},
        {"duration step 10", {TPos(0, 0, 0, 3, 0, 0, 0)}, {{tooShort}}, {}},
    };
    for (const auto &row : rows) {
        lib.setLastError(QString());
        EXPECT_FALSE(doc->insertChordSequence(row.positions, row.chords, {}, row.colors, "", false, false))
            << row.what;
        EXPECT_FALSE(lib.lastError().isEmpty()) << row.what;
        EXPECT_EQ(doc->numNoteObjs(TPos()), 3) << row.what;
    }
}

TEST_F(StaviraDocTest, PickupAndUniformDivision)
{
    StaviraDoc *doc = makeDoc(true);
    // 3/4 with a pickup of one quarter, then 7 bars of dotted halves.
    TPos pos(0, 0, 0, 3, 0, 0, 0);
    ASSERT_TRUE(doc->insertChordSequence({pos}, {{chord(2, {35})}}, {}, {}, "", false, true));
    EXPECT_EQ(doc->pickupTicks(), 384);
    pos.setNoteObj(doc->numNoteObjs(pos));
    QVector<ScoreChord> bars(7, chord(1, {36}, ScoreChord::DOTTED));
    ASSERT_TRUE(doc->insertChordSequence({pos}, {bars}, {}, {}, "", false, false));
    EXPECT_EQ(doc->pickupTicks(), 384);
    ScorePropsSys props;
    props.tempo = 96;
    // The tempo is set on the whole score while there is still one system; the loop further down
    // shows that the division hands it to the new systems.
    ASSERT_TRUE(doc->setSysProps(TSelection(), props));

    ScoreDivisionParams div;
    div.uniformFill = 1;
    div.barsPerSystem = 3;
    ASSERT_TRUE(doc->divideScore(TSelection(), div, false));
    EXPECT_EQ(doc->divisionParams(), div);
    // Pickup + 3 bars, 3 bars, then the last bar.
    ASSERT_EQ(doc->numSystems(), 3);
    EXPECT_EQ(doc->systemDuration(0), 384 + 3 * 1152);
    EXPECT_EQ(doc->systemDuration(1), 3 * 1152);
    // The last system has no explicit duration, shown as 0, and its length of 1152 comes from the
    // one bar it holds.
    EXPECT_EQ(doc->explSystemDuration(2), 0);
    EXPECT_EQ(doc->systemDuration(2), 1152);
    EXPECT_EQ(doc->systemAbsTime0(2), 384 + 6 * 1152);
    // Three signs, the pickup and three bars. The signs are not repeated, so the later systems
    // hold chords alone, three and one.
    EXPECT_EQ(doc->numNoteObjs(TPos(0, 0, 0, 0, 0, 0, 0)), 3 + 1 + 3);
    EXPECT_EQ(doc->numNoteObjs(TPos(1, 0, 0, 0, 0, 0, 0)), 3);
    EXPECT_EQ(doc->numNoteObjs(TPos(2, 0, 0, 0, 0, 0, 0)), 1);
    EXPECT_EQ(doc->noteObj(TPos(1, 0, 0, 0, 0, 0, 0))->start, 384 + 3 * 1152);
    for (int s = 0; s < 3; ++s) {
        TSelection sel(TPos(s, 0, 0, 0, 0, 0, 0));
        ScorePropsSys got;
        doc->getSysProps(sel, got);
        EXPECT_EQ(got.tempo, 96) << s;
    }

    int system = -1, sysTime = -1;
    // Tick 3840 is both the end of system 0 and the start of system 1. With false the later system
    // gets it at time 0, with true the earlier one at its end. Times before the score go to 0;
    // times behind it stay in the last system and run on past its end.
    doc->absTimeToSysTime(384 + 3 * 1152, system, sysTime, false);
    EXPECT_EQ(system, 1);
    EXPECT_EQ(sysTime, 0);
    doc->absTimeToSysTime(384 + 3 * 1152, system, sysTime, true);
    EXPECT_EQ(system, 0);
    EXPECT_EQ(sysTime, 384 + 3 * 1152);
    doc->absTimeToSysTime(-50, system, sysTime, false);
    EXPECT_EQ(system, 0);
    EXPECT_EQ(sysTime, 0);
    doc->absTimeToSysTime(1 << 20, system, sysTime, false);
    EXPECT_EQ(system, 2);
    EXPECT_EQ(sysTime, (1 << 20) - doc->systemAbsTime0(2));

    // Bars of 1/512 over 4000 whole notes would need too many systems.
    StaviraDoc *tiny = lib.createEmptyDoc("tiny");
    ScoreLayoutTemplateParams p;
    p.meter = Meter(1, 9);
    p.voicesPerStaff = {1, 1};
    ASSERT_TRUE(tiny->layout()->createEmptyTemplate(p, twoStaffLayout().toUtf8()));
    QVector<ScoreChord> many(4000, chord(0, {35}));
    ASSERT_TRUE(tiny->insertChordSequence({TPos(0, 0, 0, 0, 0, 0, 0)}, {many}, {}, {}, "", false, false));
    div.barsPerSystem = 1;
    EXPECT_FALSE(tiny->divideScore(TSelection(), div, false));
    EXPECT_EQ(tiny->numSystems(), 1);
    EXPECT_TRUE(lib.lastError().contains("Systeme")) << lib.lastError().toStdString();
}

TEST_F(StaviraDocTest, BarsFollowThePickupAndTheMeterToTheContentEnd)
{
    StaviraDoc *doc = makeDoc(true);
    EXPECT_EQ(doc->barTicks(), 1152);
    EXPECT_EQ(doc->barStarts(), std::vector<int>{0});
    // Pickup of a quarter, then the music.
    TPos pos(0, 0, 0, 3, 0, 0, 0);
    ASSERT_TRUE(doc->insertChordSequence({pos}, {{chord(2, {35})}}, {}, {}, "", false, true));
    EXPECT_EQ(doc->barStarts(), std::vector<int>{0});
    pos.setNoteObj(doc->numNoteObjs(pos));
    QVector<ScoreChord> music(5, chord(1, {36})); // five halves: three full bars and a short one
    ASSERT_TRUE(doc->insertChordSequence({pos}, {music}, {}, {}, "", false, false));
    EXPECT_EQ(doc->contentEnd(), 384 + 5 * 768);
    // The pickup is a bar of its own at 0, and the meter counts from 384: 1536, 2688, 3840. The
    // content ends at 4224, before the next start at 4992, so the last bar is short.
    EXPECT_EQ(doc->barStarts(), (std::vector<int>{0, 384, 384 + 1152, 384 + 2 * 1152, 384 + 3 * 1152}));
    // The lower staff's longer voice makes the last bar longer, not a new one.
    ASSERT_TRUE(doc->insertChordSequence({TPos(0, 1, 0, 3, 0, 0, 0)}, {QVector<ScoreChord>(7, chord(1, {20}))}, {},
                                         {}, "", false, false));
    EXPECT_EQ(doc->contentEnd(), 7 * 768);
    // The lower voice starts at 0, not after the pickup, so its seven halves end at 5376. The
    // start at 4992 now lies before the end and is added to the list.
    EXPECT_EQ(doc->barStarts().back(), 384 + 4 * 1152);

    // Without a pickup bars start at 0.
    StaviraDoc *plain = lib.createEmptyDoc("plain");
    ScoreLayoutTemplateParams p;
    p.meter = Meter(2, 2);
    p.voicesPerStaff = {1, 1};
    ASSERT_TRUE(plain->layout()->createEmptyTemplate(p, twoStaffLayout().toUtf8()));
    ASSERT_TRUE(plain->insertChordSequence({TPos(0, 0, 0, 0, 0, 0, 0)}, {QVector<ScoreChord>(3, chord(1, {35}))}, {},
                                           {}, "", false, false));
    EXPECT_EQ(plain->barStarts(), (std::vector<int>{0, 768, 1536}));
}

// The score view's way: one system per bar, filled lazily in any order, and
// filled again with overwrite.
TEST_F(StaviraDocTest, SystemsWithExplicitDurationsFilledInAnyOrder)
{
    // Without signs the chords of a system begin at index 0. System 0 gets neither a duration nor
    // content, so it has length 0 and system 1 also starts at tick 0.
    StaviraDoc *doc = makeDoc(false, 4);
    for (int s = 1; s < 4; ++s)
        doc->setExplSystemDuration(s, 1152);
    EXPECT_EQ(doc->systemDuration(0), 0);
    EXPECT_EQ(doc->systemAbsTime0(1), 0);
    EXPECT_EQ(doc->systemAbsTime0(3), 2304);
    int system = -1, sysTime = -1;
    doc->absTimeToSysTime(0, system, sysTime, false);
    EXPECT_EQ(system, 1);

    const QVector<ScoreChord> bar = {chord(2, {35}), chord(1, {36})};
    // System 3 is filled while 1 and 2 are empty. Its times come from the explicit durations
    // before it, 2 * 1152 = 2304, so the second chord starts at 2688 whatever the order of
    // filling.
    ASSERT_TRUE(doc->insertChordSequence({TPos(3, 0, 0, 0, 0, 0, 0)}, {bar}, {}, {QColor(Qt::blue)}, "", true, false));
    ASSERT_TRUE(doc->insertChordSequence({TPos(1, 0, 0, 0, 0, 0, 0)}, {bar}, {}, {}, "", true, true));
    EXPECT_EQ(doc->numNoteObjs(TPos(1, 0, 0, 0, 0, 0, 0)), 2);
    EXPECT_EQ(doc->numNoteObjs(TPos(2, 0, 0, 0, 0, 0, 0)), 0);
    EXPECT_EQ(doc->numNoteObjs(TPos(3, 0, 0, 0, 0, 0, 0)), 2);
    EXPECT_EQ(doc->noteObj(TPos(3, 0, 0, 1, 0, 0, 0))->start, 2304 + 384);
    EXPECT_EQ(doc->pickupTicks(), 1152);
    // Filling system 1 again replaces its content.
    ASSERT_TRUE(doc->insertChordSequence({TPos(1, 0, 0, 0, 0, 0, 0)}, {{chord(1, {40}, ScoreChord::DOTTED)}}, {}, {},
                                         "", true, false));
    EXPECT_EQ(doc->numNoteObjs(TPos(1, 0, 0, 0, 0, 0, 0)), 1);
    EXPECT_EQ(doc->noteObj(TPos(1, 0, 0, 0, 0, 0, 0))->chord.notes[0].step, 40);
    EXPECT_EQ(doc->numNoteObjs(TPos(3, 0, 0, 0, 0, 0, 0)), 2);
}

TEST_F(StaviraDocTest, BarlinesTempoAndScoreProperties)
{
    StaviraDoc *doc = makeDoc(true);
    TPos pos(0, 0, 0, 3, 0, 0, 0);
    ASSERT_TRUE(doc->insertChordSequence({pos}, {{chord(0, {35}), chord(0, {36})}}, {}, {}, "", false, false));
    TSelection sel;
    // The cursor goes behind the last chord, and Reset() draws the far end of the selection to it.
    // The barline therefore stands at the end of the two whole notes, 2 * 1536 = 3072.
    sel.cursorPos().setNoteObj(doc->numNoteObjs(sel.cursorPos()));
    sel.Reset();
    ScorePropsFixedBarline fin;
    fin.kind = ScorePropsFixedBarline::FINAL;
    ASSERT_TRUE(doc->insertFixedBarline(sel, fin, true));
    ASSERT_EQ(doc->fixedBarlines().size(), 1u);
    EXPECT_EQ(doc->fixedBarlines()[0].time, 3072);
    ScorePropsFixedBarline dbl;
    dbl.kind = ScorePropsFixedBarline::DOUBLE;
    // The last argument allows replacing. With false an existing barline at that time wins and the
    // call fails; with true DOUBLE takes the place of FINAL.
    EXPECT_FALSE(doc->insertFixedBarline(sel, dbl, false));
    EXPECT_EQ(doc->fixedBarlines()[0].props.kind, ScorePropsFixedBarline::FINAL);
    EXPECT_TRUE(doc->insertFixedBarline(sel, dbl, true));
    EXPECT_EQ(doc->fixedBarlines()[0].props.kind, ScorePropsFixedBarline::DOUBLE);
    EXPECT_FALSE(doc->insertFixedBarline(TSelection(TPos::DrawObjs), fin, true));

    // The records come back sorted by time. The one with system -1 lands at time 0 instead of 77
    // and stays behind the record of time 0 given before it.
    doc->setTempoRecords({{0, 1536, 0, 90.5}, {0, 0, 0, 60.0}, {-1, 77, 0, 70.0}});
    ASSERT_EQ(doc->tempoRecords().size(), 3);
    EXPECT_EQ(doc->tempoRecords()[0].tempo, 60.0);
    EXPECT_EQ(doc->tempoRecords()[1].tempo, 70.0);
    EXPECT_EQ(doc->tempoRecords()[1].sysTime, 0);
    EXPECT_EQ(doc->tempoRecords()[2].sysTime, 1536);

    ScorePropsScore sp;
    doc->getScoreProps(sp);
    EXPECT_EQ(sp.barNumberMode, ScorePropsScore::BAR_NUMBERS_NONE);
    sp.barNumberMode = 1;
    sp.barNumberInterval = 8;
    sp.barNumberFontSize = 11;
    doc->setScoreProps(sp);
    ScorePropsScore back;
    doc->getScoreProps(back);
    EXPECT_EQ(back, sp);
}

TEST_F(StaviraDocTest, TextsGoToThePageUnlessPlacedAtANote)
{
    StaviraDoc *doc = makeDoc(true);
    TSelection empty;
    empty.Reset();
    TSelection page(TPos(-1, 0, 0, 0, 0, 0, 0));
    page.Reset();
    // A cursor at the default position and a position with system -1 both put the text on the
    // page, in the order of insertion. The third text names an index in a voice and is found there
    // instead.
    StaviraDrawObj *a = doc->insertNewDrawObj(empty, StaviraDrawObj::TYPE_TEXT, "", QByteArray(), nullptr);
    StaviraDrawObj *b = doc->insertNewDrawObj(page, StaviraDrawObj::TYPE_TEXT, "", QByteArray("x"), nullptr);
    StaviraDrawObj *c =
        doc->insertNewDrawObj(TSelection(TPos(0, 1, 1, 2, 0, 0, 0)), StaviraDrawObj::TYPE_TEXT, "", {}, nullptr);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(doc->drawObjs(TPos::DrawObjs), (QVector<StaviraDrawObj *>{a, b}));
    EXPECT_EQ(doc->drawObjs(TPos(0, 1, 1, 2, 0, 0, 0)), QVector<StaviraDrawObj *>{c});
    EXPECT_EQ(b->data(), QByteArray("x"));

    DrawObjProps props;
    a->getProps(props);
    EXPECT_EQ(props, DrawObjProps());
    props.text = "Titel";
    props.fontSize = 15;
    props.fontWeight = 75;
    props.alignment = 4;
    props.x = 8500;
    props.y = 600;
    a->setProps(props, "");
    DrawObjProps back;
    a->getProps(back);
    EXPECT_EQ(back, props);

    QString error;
    EXPECT_EQ(doc->insertNewDrawObj(empty, 5, "", {}, &error), nullptr);
    EXPECT_TRUE(error.contains("Objekttyp 5")) << error.toStdString();
    EXPECT_EQ(doc->numDrawObjs(), 3);
}

TEST(TSelection, WholeScoreResetAndSortedItems)
{
    TSelection all;
    EXPECT_TRUE(all.isWholeScore());
    EXPECT_FALSE(all.isCursor());
    all.cursorPos().setNoteObj(5);
    all.setHead(1);
    all.addItem(TPos(0, 0, 0, 9, 0, 0, 0));
    // Reset() moves the far position to the cursor and keeps the head; a default selection means
    // the whole score until then.
    all.Reset();
    EXPECT_TRUE(all.isCursor());
    EXPECT_EQ(all.farPos(), TPos(0, 0, 0, 5, 0, 0, 0));
    EXPECT_EQ(all.head(), 1);

    TSelection sel(TPos(1, 0, 0, 2, 0, 0, 0));
    sel.setFarPos(TPos(0, 1, 0, 4, 0, 0, 0));
    // Start and end go by position, not by the order they were set: system 0 comes before system 1
    // although its staff and index are higher.
    EXPECT_EQ(sel.StartPos(), TPos(0, 1, 0, 4, 0, 0, 0));
    EXPECT_EQ(sel.EndPos(), TPos(1, 0, 0, 2, 0, 0, 0));
    TPos chordA(0, 0, 0, 7, 0, 0, 0), chordB(0, 0, 0, 3, 0, 0, 0);
    chordA.setHeadMask(1);
    chordB.setHeadMask(-1);
    sel.addItem(chordA);
    sel.addItem(chordB);
    TPos chordA2 = chordA;
    chordA2.setHeadMask(3);
    // chordA2 differs from chordA in the head mask alone, so it takes over the existing item
    // instead of adding a third. The list stays sorted, index 3 before 7. The operator < does
    // count the mask, which is why chordA < chordA2 holds below.
    sel.addItem(chordA2);
    ASSERT_EQ(sel.items().size(), 2);
    EXPECT_EQ(sel.items()[0], chordB);
    EXPECT_EQ(sel.items()[1].headMask(), 3);
    EXPECT_TRUE(chordA.isEqualWithoutHeadMask(chordA2));
    EXPECT_TRUE(chordA < chordA2);
}

TEST(TPos, MetaTypesTravelInVariants)
{
    // The types have to be registered first, since QMetaType::type() finds a type by name and
    // gives 0 for an unknown one.
    Stavira::registerMetaTypes();
    EXPECT_NE(QMetaType::type("TPos"), 0);
    EXPECT_NE(QMetaType::type("TSelection"), 0);
    TPos p(3, 1, 0, 4, 100, 0, 0);
    p.setHeadMask(-1);
    EXPECT_EQ(QVariant::fromValue(p).value<TPos>(), p);
    const TSelection sel(p);
    EXPECT_EQ(QVariant::fromValue(sel).value<TSelection>(), sel);
}

} // namespace
