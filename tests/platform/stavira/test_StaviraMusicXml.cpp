// MusicXML of the score library stand-in: a small score against its golden file,
// every written file against the MusicXML schema and through MuseScore, the
// music read back from the file as the model holds it, and the failures.
#include "Stavira.h"
#include "MusicXmlChecks.h"
#include "StaviraDoc.h"
#include "StaviraTestScores.h"
#include "TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>

// Readable failures of texts and text lists.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using staviratest::chord;
using staviratest::museScoreConverts;
using staviratest::schemaValid;
using staviratest::FileSizeLimit;
using staviratest::readAll;
using staviratest::writeAll;
using staviratest::rest;
using testing::marisco::makeTempDir;
using testing::marisco::runTool;
using testing::marisco::testDataPath;

QString layoutXml(const QString &staves)
{
    return "<layout>\n <distances>\n  <staffLines normal=\"1.8\"/>\n </distances>\n <staves>\n" + staves +
           " </staves>\n</layout>\n";
}

QString staffXml(const QString &name, const QString &clef, const QString &sounds)
{
    return "  <staffLayout description=\"" + name + "\">\n   <notation defaultClef=\"" + clef + "\"/>\n" + sounds +
           "  </staffLayout>\n";
}

// A new score of the staves with clef, key and time signs at the start, as the
// export makes it.
StaviraDoc *newScore(Stavira &lib, const QString &layout, const QVector<int> &keys, const Meter &meter,
                     const QVector<int> &voices)
{
    StaviraDoc *doc = lib.createEmptyDoc("doc");
    ScoreLayoutTemplateParams p;
    p.firstSystemSigns = true;
    p.staffKeys = keys;
    p.meter = meter;
    p.voicesPerStaff = voices;
    EXPECT_TRUE(doc->layout()->createEmptyTemplate(p, layout.toUtf8())) << lib.lastError().toStdString();
    return doc;
}

// Appends one chord list per voice (in the order of the staves' voices) at the
// end of every voice.
void append(StaviraDoc *doc, const QVector<QVector<ScoreChord>> &chords, bool upbeat = false)
{
    QVector<TPos> pos;
    for (int s = 0; s < doc->layout()->numStaves(); ++s)
        for (int v = 0; v < doc->layout()->staffNumVoices(s); ++v) {
            TPos p(0, s, v, 0, 0, 0, 0);
            p.setNoteObj(doc->numNoteObjs(p));
            pos << p;
        }
    ASSERT_TRUE(doc->insertChordSequence(pos, chords, {true, true}, {}, "", false, upbeat))
        << doc->library()->lastError().toStdString();
}

ScoreChord altered(ScoreChord c, int note, int alteration)
{
    c.notes[size_t(note)].alteration = alteration;
    return c;
}

// A centred text on the page, placed in the print area.
StaviraDrawObj *addPageText(StaviraDoc *doc, const QString &text, int size, int weight, int x, int y)
{
    TSelection page(TPos::DrawObjs);
    page.Reset();
    StaviraDrawObj *o = doc->insertNewDrawObj(page, StaviraDrawObj::TYPE_TEXT, "", {}, nullptr);
    EXPECT_NE(o, nullptr);
    if (!o)
        return nullptr;
    DrawObjProps props;
    props.text = text;
    props.fontSize = size;
    props.fontWeight = weight;
    props.alignment = 4;
    props.relToPrintArea = 1;
    props.x = x;
    props.y = y;
    o->setProps(props);
    return o;
}

void closeWithFinalBarline(StaviraDoc *doc)
{
    TSelection end;
    end.cursorPos().setNoteObj(doc->numNoteObjs(end.cursorPos()));
    end.Reset();
    ASSERT_TRUE(doc->insertFixedBarline(end, ScorePropsFixedBarline{ScorePropsFixedBarline::FINAL, 0}, true));
}

void setTempo(StaviraDoc *doc, int tempo)
{
    ScorePropsSys sys;
    sys.tempo = tempo;
    doc->setSysProps(TSelection(), sys);
}

// A small score in 3/4 with a pickup of a quarter: a clarinet in B flat (written
// a tone higher, in G major for the concert F major) with a triplet, a dotted
// quarter and a tie over the bar line; a piano staff in the bass clef with two
// voices, a chord and a flat. Tempo 96 with a change to 90 in the second full
// bar, a final bar line, a title and the page number.
StaviraDoc *smallScore(Stavira &lib)
{
    const QString layout =
        layoutXml(staffXml("Klarinette in B", "treble", "   <sound instr=\"71\" transpose=\"-2\"/>\n") +
                  staffXml("Klavier", "bass", "   <sound instr=\"0\"/>\n   <sound instr=\"0\"/>\n"));
    StaviraDoc *doc = newScore(lib, layout, {1, -1}, Meter(3, 2), {1, 2});
    append(doc, {{chord(2, {43})}, {rest(2)}, {rest(2)}}, true);
    const int t = ScoreChord::TRIPLET;
    append(doc,
           {{chord(3, {44}, t | ScoreChord::BRACKET_START), altered(chord(3, {45}, t), 0, 1),
             chord(3, {46}, t | ScoreChord::BRACKET_END), chord(2, {47}, ScoreChord::DOTTED),
             chord(3, {48}, ScoreChord::TIE_TO_NEXT), chord(2, {48}, ScoreChord::TIE_FROM_PREVIOUS), rest(1)},
            {chord(1, {28, 30, 32}), chord(2, {25}), chord(1, {28}, ScoreChord::DOTTED)},
            {[] {
                 ScoreChord r = rest(1);
                 r.flags = ScoreChord::DOTTED;
                 return r;
             }(),
             chord(2, {21}), rest(2), altered(chord(2, {20}), 0, -1)}});
    closeWithFinalBarline(doc);
    setTempo(doc, 96);
    doc->setTempoRecords({{0, 1536, 0, 90.0}});
    ScoreDivisionParams div;
    div.uniformFill = 1;
    EXPECT_TRUE(doc->divideScore(TSelection(), div, false));
    addPageText(doc, QString::fromUtf8("Kleines Stück"), 15, 75, 8500, 600);
    addPageText(doc, "#", 11, 50, 8500, 26300);
    return doc;
}

// One <note> of the file with the time it starts at.
struct FileNote
{
    int time = 0;
    int duration = 0;
    QDomElement e;
};

// The notes of every voice of a part, chord notes together, in the order
// written; times from the start of the score.
// Everything else that stands in the measures (directions, sounds, bar lines)
// goes to others, when given.
std::map<int, std::vector<std::vector<FileNote>>> partVoices(const QDomElement &part,
                                                             std::vector<FileNote> *others = nullptr)
{
    std::map<int, std::vector<std::vector<FileNote>>> voices;
    int measureStart = 0;
    for (QDomElement m = part.firstChildElement("measure"); !m.isNull(); m = m.nextSiblingElement("measure")) {
        int pos = 0, maxPos = 0;
        for (QDomElement e = m.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const int duration = e.firstChildElement("duration").text().toInt();
            if (e.tagName() == "backup")
                pos -= duration;
            else if (e.tagName() == "forward")
                pos += duration;
            if (e.tagName() == "note") {
                std::vector<std::vector<FileNote>> &list = voices[e.firstChildElement("voice").text().toInt()];
                if (e.firstChildElement("chord").isNull()) {
                    list.push_back({FileNote{measureStart + pos, duration, e}});
                    pos += duration;
                } else {
                    list.back().push_back(FileNote{list.back().front().time, duration, e});
                }
            } else if (others && e.tagName() != "backup" && e.tagName() != "forward" && e.tagName() != "attributes") {
                others->push_back(FileNote{measureStart + pos, 0, e});
            }
            maxPos = std::max(maxPos, pos);
        }
        measureStart += maxPos;
    }
    return voices;
}

QString pitchName(const QDomElement &note)
{
    const QDomElement p = note.firstChildElement("pitch");
    if (p.isNull())
        return "rest";
    return p.firstChildElement("step").text() + p.firstChildElement("alter").text() + "/" +
           p.firstChildElement("octave").text();
}

QString pitchName(const ScoreNote &n)
{
    const int octave = std::max(0, std::min(n.step / 7 - 1, 9));
    return QString("CDEFGAB"[n.step % 7]) + (n.alteration ? QString::number(n.alteration) : QString()) + "/" +
           QString::number(octave);
}

bool hasTie(const QDomElement &note, const QString &type)
{
    for (QDomElement t = note.firstChildElement("tie"); !t.isNull(); t = t.nextSiblingElement("tie"))
        if (t.attribute("type") == type)
            return true;
    return false;
}

// Every chord and rest of the model is in the file: in its staff's part and its
// voice, at its start, with its notes, as long as it is; a chord that a bar line
// cuts is written in tied pieces. Returns the number of cut chords.
int expectFileHoldsTheModel(const StaviraDoc &doc, const QDomDocument &file)
{
    int cut = 0;
    QDomElement part = file.documentElement().firstChildElement("part");
    for (int s = 0; s < doc.layout()->numStaves(); ++s, part = part.nextSiblingElement("part")) {
        EXPECT_EQ(part.attribute("id"), QString("P%1").arg(s + 1));
        auto voices = partVoices(part);
        for (int v = 0; v < doc.layout()->staffNumVoices(s); ++v) {
            const std::vector<std::vector<FileNote>> &written = voices[v + 1];
            size_t k = 0;
            for (const StaviraNoteObj &o : doc.voiceObjs(s, v)) {
                if (o.kind != StaviraNoteObj::CHORD)
                    continue;
                QStringList pitches;
                for (const ScoreNote &n : o.chord.notes)
                    pitches << pitchName(n);
                if (pitches.isEmpty())
                    pitches << "rest";
                int at = o.start;
                const size_t first = k;
                while (k < written.size() && at < o.end()) {
                    const std::vector<FileNote> &c = written[k++];
                    EXPECT_EQ(c.front().time, at) << "staff " << s << " voice " << v << " at " << o.start;
                    QStringList got;
                    for (const FileNote &n : c)
                        got << pitchName(n.e);
                    EXPECT_EQ(got, pitches) << "staff " << s << " voice " << v << " at " << at;
                    const bool lastPiece = at + c.front().duration >= o.end();
                    if (!o.chord.isRest()) {
                        EXPECT_EQ(hasTie(c.front().e, "start"), !lastPiece || o.chord.hasFlag(ScoreChord::TIE_TO_NEXT))
                            << "staff " << s << " voice " << v << " at " << at;
                        EXPECT_EQ(hasTie(c.front().e, "stop"),
                                  at > o.start || o.chord.hasFlag(ScoreChord::TIE_FROM_PREVIOUS))
                            << "staff " << s << " voice " << v << " at " << at;
                    }
                    at += c.front().duration;
                }
                EXPECT_EQ(at, o.end()) << "staff " << s << " voice " << v << " chord at " << o.start;
                cut += k - first > 1 ? 1 : 0;
            }
            EXPECT_EQ(k, written.size()) << "staff " << s << " voice " << v;
        }
    }
    EXPECT_TRUE(part.isNull()) << "one part per staff";
    return cut;
}

QDomDocument parse(const QString &path)
{
    QDomDocument file;
    EXPECT_TRUE(file.setContent(readAll(path))) << path.toStdString();
    return file;
}

QStringList measureNumbers(const QDomDocument &file, int part)
{
    QDomElement p = file.documentElement().firstChildElement("part");
    for (int i = 0; i < part; ++i)
        p = p.nextSiblingElement("part");
    QStringList numbers;
    for (QDomElement m = p.firstChildElement("measure"); !m.isNull(); m = m.nextSiblingElement("measure"))
        numbers << m.attribute("number") + (m.attribute("implicit") == "yes" ? "i" : "");
    return numbers;
}

// The text of every element with the tag, in document order.
QStringList texts(const QDomDocument &file, const QString &tag)
{
    QStringList list;
    const QDomNodeList nodes = file.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i)
        list << nodes.at(i).toElement().text();
    return list;
}

class StaviraMusicXml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = makeTempDir("stavira-musicxml");
        lib.setEncodingSoftware("Veltrano Marisco 1.0 - 00");
    }

    // Saves as MusicXML and checks the file against the schema.
    QString save(StaviraDoc *doc, const QString &name, bool withDate = false)
    {
        const QString path = dir + "/" + name + ".musicxml";
        int size = -1;
        EXPECT_TRUE(lib.saveDoc(doc, path, Stavira::FILE_MUSICXML, &size, withDate, true))
            << lib.lastError().toStdString();
        EXPECT_EQ(size, QFileInfo(path).size());
        QString output;
        EXPECT_TRUE(schemaValid(path, &output)) << name.toStdString() << ": " << output.toStdString();
        return path;
    }

    Stavira lib;
    QString dir;
};

TEST_F(StaviraMusicXml, SmallScoreMatchesItsGoldenFile)
{
    const QString path = save(smallScore(lib), "small");
    const QString golden = testDataPath("musicxml/small-score.musicxml");
    const QByteArray actual = readAll(path);
    const QByteArray expected = readAll(golden);
    if (actual != expected)
        writeAll(golden + ".actual", actual);
    EXPECT_EQ(actual.toStdString(), expected.toStdString())
        << "the written file is at " << (golden + ".actual").toStdString();

    // MuseScore reads what the file means: the transposing clarinet, the pickup
    // as a short first bar, the triplet, the tie, the final bar line, the tempo
    // and its change, the title.
    const QString mscx = dir + "/small.mscx";
    QString output;
    ASSERT_TRUE(museScoreConverts(path, mscx, &output)) << output.toStdString();
    const QString score = QString::fromUtf8(readAll(mscx));
    for (const char *part : {"<transposeDiatonic>-1</transposeDiatonic>", "<transposeChromatic>-2</transposeChromatic>",
                             "<program value=\"71\"/>", "<Measure len=\"1/4\">", "<Tuplet>", "<Spanner type=\"Tie\">",
                             "<subtype>end</subtype>", "<tempo>1.6</tempo>", "<tempo>1.5</tempo>", "Kleines Stück"})
        EXPECT_TRUE(score.contains(QString::fromUtf8(part))) << part;
    EXPECT_EQ(score.count("<Measure"), 6);
    expectFileHoldsTheModel(*smallScore(lib), parse(path));
}

// A score of the table below: how it is made and what its file must show
// beyond the model's music.
struct ScoreCase
{
    const char *name;
    std::function<StaviraDoc *(Stavira &)> make;
    std::function<void(const QDomDocument &, const StaviraDoc &)> check;
};

void PrintTo(const ScoreCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaviraMusicXmlScores : public ::testing::TestWithParam<ScoreCase>
{
};

TEST_P(StaviraMusicXmlScores, ValidHoldTheMusicAndOpenInMuseScore)
{
    const ScoreCase &c = GetParam();
    Stavira lib;
    StaviraDoc *doc = c.make(lib);
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    const QString dir = makeTempDir("stavira-musicxml-case");
    const QString path = dir + "/" + c.name + ".musicxml";
    ASSERT_TRUE(lib.saveDoc(doc, path, Stavira::FILE_MUSICXML, nullptr, true, true)) << lib.lastError().toStdString();
    QString output;
    EXPECT_TRUE(schemaValid(path, &output)) << output.toStdString();
    const QDomDocument file = parse(path);
    expectFileHoldsTheModel(*doc, file);
    c.check(file, *doc);
    EXPECT_TRUE(museScoreConverts(path, dir + "/" + c.name + ".pdf", &output)) << output.toStdString();
}

StaviraDoc *openText(Stavira &lib, const QString &name, const QByteArray &text)
{
    const QString path = makeTempDir("stavira-musicxml-src") + "/" + name + ".vltx";
    EXPECT_TRUE(writeAll(path, text));
    return lib.openDoc(path, ".vltx");
}

// Tempo and its changes, a text at a note, repeats and a double bar line, a
// voice with gaps, a staff without voices, the lowest and highest written steps
// with double accidentals, the shortest value.
const char *const EVENTS_SCORE = R"(<?xml version="1.0" encoding="UTF-8"?>
<vltx version="1" name="x">
 <template systems="1" signs="true" meter="4/4" keys="2 0" voices="2 0"/>
 <layoutText><layout><staves><staffLayout description="Oben"><notation defaultClef="treble"/><sound instr="40"/></staffLayout><staffLayout description="Leer"/></staves></layout></layoutText>
 <score pickup="0" beamByMeter="true" tupletBrackets="false">
  <system tempo="120"/>
  <voice staff="0" voice="0">
   <clef code="88"/><key fifths="2"/><time meter="4/4"/>
   <chord dur="1"><note step="35"/></chord>
   <chord dur="1"><note step="36" alter="2"/></chord>
   <chord dur="0"><note step="0"/><note step="69" alter="-2"/></chord>
   <chord dur="9"><note step="40"/></chord>
   <rest dur="9"/>
   <chord dur="2" flags="3"><note step="41"/></chord>
  </voice>
  <voice staff="0" voice="1">
   <rest dur="2" at="384"/>
   <chord dur="2" at="1152"><note step="30"/></chord>
  </voice>
  <barline at="1536" kind="3" value="0"/>
  <barline at="2304" kind="1" value="0"/>
  <barline at="3072" kind="4" value="3"/>
  <tempo at="0" flags="0" bpm="120"/>
  <tempo at="960" flags="0" bpm="100.5"/>
 </score>
 <drawObject type="3" system="0" staff="0" voice="0" noteObj="4" font="Arial" size="10" weight="50" align="1" relToPrintArea="0" everyPage="0" notOnFirstPage="0" x="0" y="0">dolce</drawObject>
</vltx>
)";

QStringList barlines(const QDomDocument &file)
{
    QStringList list;
    const QDomNodeList nodes = file.elementsByTagName("barline");
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement b = nodes.at(i).toElement();
        const QDomElement repeat = b.firstChildElement("repeat");
        list << QString("%1 %2 %3%4")
                    .arg(b.parentNode().toElement().attribute("number"), b.attribute("location"),
                         b.firstChildElement("bar-style").text(),
                         repeat.isNull() ? QString()
                                         : " " + repeat.attribute("direction") + repeat.attribute("times"));
    }
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaviraMusicXmlScores,
    ::testing::Values(
        ScoreCase{"empty",
                  [](Stavira &lib) {
                      return newScore(lib, layoutXml(staffXml("A", "treble", "") + staffXml("B", "bass", "")), {0, 0},
                                      Meter(4, 2), {1, 1});
                  },
                  [](const QDomDocument &file, const StaviraDoc &) {
                      // The schema wants a measure in every part.
                      EXPECT_EQ(measureNumbers(file, 0), QStringList{"1"});
                      EXPECT_EQ(measureNumbers(file, 1), QStringList{"1"});
                      EXPECT_EQ(file.elementsByTagName("note").size(), 0);
                      EXPECT_EQ(file.elementsByTagName("credit").size(), 0);
                      EXPECT_EQ(file.elementsByTagName("encoding-date").size(), 1);
                  }},
        ScoreCase{"pickupOnly",
                  [](Stavira &lib) {
                      StaviraDoc *doc = newScore(lib, layoutXml(staffXml("A", "treble", "")), {0}, Meter(3, 2), {1});
                      append(doc, {{chord(3, {35}), chord(3, {36})}}, true);
                      return doc;
                  },
                  [](const QDomDocument &file, const StaviraDoc &) {
                      EXPECT_EQ(measureNumbers(file, 0), QStringList{"0i"});
                  }},
        ScoreCase{"cutAtBarLines",
                  [](Stavira &lib) {
                      StaviraDoc *doc = newScore(
                          lib, layoutXml(staffXml("A", "treble", "") + staffXml("B", "treble", "")), {0, 0},
                          Meter(2, 2), {1, 1});
                      // A dotted whole from an eighth on over three bar lines, a triplet
                      // quarter and a tied half rest over one.
                      append(doc, {{rest(3), chord(0, {35, 39}, ScoreChord::DOTTED | ScoreChord::TIE_FROM_PREVIOUS),
                                    chord(2, {36}),
                                    chord(2, {37}, ScoreChord::TRIPLET | ScoreChord::BRACKET_START |
                                                       ScoreChord::TIE_TO_NEXT),
                                    rest(1)},
                                   {chord(2, {30})}});
                      return doc;
                  },
                  [](const QDomDocument &file, const StaviraDoc &doc) {
                      EXPECT_EQ(measureNumbers(file, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
                      EXPECT_EQ(expectFileHoldsTheModel(doc, file), 3);
                      // The shorter staff's measures last as long as the others.
                      EXPECT_EQ(measureNumbers(file, 1), measureNumbers(file, 0));
                      EXPECT_EQ(file.elementsByTagName("forward").size(), 6);
                      // The two-note chord cut into a dotted quarter, two halves and an
                      // eighth; the triplet quarter into the eighth left in its bar and a
                      // triplet sixteenth; the half rest into a dotted quarter and a
                      // triplet eighth, and a triplet sixteenth.
                      EXPECT_EQ(texts(file, "type").mid(0, 15),
                                (QStringList{"eighth", "quarter", "quarter", "half", "half", "half", "half", "eighth",
                                             "eighth", "quarter", "eighth", "16th", "quarter", "eighth", "16th"}));
                  }},
        ScoreCase{"clefsAndInstruments",
                  [](Stavira &lib) {
                      StaviraDoc *doc = newScore(
                          lib,
                          layoutXml(staffXml("Viola", "alto", "   <sound instr=\"41\"/>\n") +
                                    staffXml("Gitarre", "G2-", "   <sound instr=\"24\"/>\n") +
                                    staffXml("Kontrabass", "F4-", "   <sound instr=\"43\"/>\n") +
                                    staffXml("Bassklarinette", "treble", "   <sound instr=\"71\" transpose=\"-14\"/>\n") +
                                    staffXml("Pauke", "bass", "   <sound instr=\"47\" percussion=\"TRUE\"/>\n") +
                                    staffXml("Piccolo", "treble", "   <sound instr=\"72\" transpose=\"12\"/>\n")),
                          {0, 1, 2, 3, -1, -7}, Meter(6, 3), {1, 1, 1, 1, 1, 1});
                      append(doc, QVector<QVector<ScoreChord>>(6, {chord(2, {35})}));
                      return doc;
                  },
                  [](const QDomDocument &file, const StaviraDoc &) {
                      QStringList clefs;
                      const QDomNodeList nodes = file.elementsByTagName("clef");
                      for (int i = 0; i < nodes.size(); ++i)
                          clefs << nodes.at(i).toElement().text();
                      EXPECT_EQ(clefs, (QStringList{"C3", "G2-1", "F4-1", "G2", "F4", "G2"}));
                      EXPECT_EQ(texts(file, "midi-program"), (QStringList{"42", "25", "44", "72", "48", "73"}));
                      EXPECT_EQ(texts(file, "midi-channel"), QStringList{"10"});
                      EXPECT_EQ(texts(file, "transpose"), (QStringList{"-8-14", "712"}));
                      EXPECT_EQ(texts(file, "fifths"), (QStringList{"0", "1", "2", "3", "-1", "-7"}));
                      EXPECT_EQ(texts(file, "beat-type"), (QStringList{"8", "8", "8", "8", "8", "8"}));
                      EXPECT_EQ(texts(file, "part-name"), (QStringList{"Viola", "Gitarre", "Kontrabass",
                                                                         "Bassklarinette", "Pauke", "Piccolo"}));
                  }},
        ScoreCase{"eventsAndBarlines", [](Stavira &lib) { return openText(lib, "events", EVENTS_SCORE); },
                  [](const QDomDocument &file, const StaviraDoc &) {
                      EXPECT_EQ(measureNumbers(file, 0), (QStringList{"1", "2", "3"}));
                      EXPECT_EQ(measureNumbers(file, 1), (QStringList{"1", "2", "3"}));
                      // In every part.
                      const QStringList bars = {"2 left heavy-light forward", "2 middle light-light",
                                                "2 right light-heavy backward3"};
                      EXPECT_EQ(barlines(file), bars + bars);
                      std::vector<FileNote> others;
                      partVoices(file.documentElement().firstChildElement("part"), &others);
                      QStringList events;
                      for (const FileNote &o : others)
                          if (o.e.tagName() != "barline")
                              events << QString("%1 %2 %3").arg(o.time).arg(o.e.tagName(), o.e.text().simplified() +
                                                                                             o.e.attribute("tempo"));
                      EXPECT_EQ(events, (QStringList{"0 direction quarter120", "0 sound 120", "768 direction dolce",
                                                     "960 sound 100.5"}));
                      EXPECT_EQ(texts(file, "per-minute"), QStringList{"120"});
                      EXPECT_EQ(texts(file, "octave").mid(3, 2), (QStringList{"0", "8"}));
                      EXPECT_EQ(texts(file, "alter"), (QStringList{"2", "-2"}));
                      EXPECT_EQ(texts(file, "type").mid(6, 2), (QStringList{"512th", "512th"}));
                      const QDomNodeList tuplets = file.elementsByTagName("tuplet");
                      ASSERT_EQ(tuplets.size(), 0) << "a triplet without bracket flags has no tuplet";
                  }},
        ScoreCase{"textsAtTheLimits",
                  [](Stavira &lib) {
                      StaviraDoc *doc = newScore(lib, layoutXml(staffXml("A", "treble", "")), {0}, Meter(4, 2), {1});
                      append(doc, {{chord(2, {35})}});
                      // Positions at the ends of the number range, inside the print
                      // area; font families that are nothing but characters XML
                      // cannot carry, or not a family list.
                      const struct
                      {
                          int x, y;
                          QString family;
                      } rows[] = {{INT_MAX, INT_MAX, QString(QChar(1))},
                                   {INT_MIN, INT_MIN, QString(QChar(0xfffe)) + ","},
                                   {0, 0, QString::fromUtf8("Bravura Text,\x02 Arial")}};
                      for (const auto &t : rows) {
                          StaviraDrawObj *o = addPageText(doc, "Titel", 15, 75, t.x, t.y);
                          if (!o)
                              return doc;
                          DrawObjProps props = o->props();
                          props.fontFamily = t.family;
                          o->setProps(props);
                      }
                      return doc;
                  },
                  [](const QDomDocument &file, const StaviraDoc &) {
                      const QDomNodeList words = file.elementsByTagName("credit-words");
                      ASSERT_EQ(words.size(), 3);
                      QStringList families;
                      for (int i = 0; i < words.size(); ++i) {
                          const QDomElement e = words.at(i).toElement();
                          bool okX = false, okY = false;
                          const double x = e.attribute("default-x").toDouble(&okX);
                          const double y = e.attribute("default-y").toDouble(&okY);
                          EXPECT_TRUE(okX && okY && std::isfinite(x) && std::isfinite(y))
                              << e.attribute("default-x").toStdString() << " " << e.attribute("default-y").toStdString();
                          // Far right and far down, or far left and far up: never wrapped around.
                          if (i < 2) {
                              EXPECT_EQ(x > 0, i == 0) << x;
                              EXPECT_EQ(y < 0, i == 0) << y;
                          }
                          families << (e.hasAttribute("font-family") ? e.attribute("font-family") : "-");
                      }
                      EXPECT_EQ(families, (QStringList{"-", "-", "Bravura Text, Arial"}));
                  }}),
    [](const ::testing::TestParamInfo<ScoreCase> &i) { return std::string(i.param.name); });

TEST_F(StaviraMusicXml, ScoreWithoutStavesSavesAsScoreXmlButNotAsMusicXml)
{
    // A voice set-up without staves, as a damaged project may bring.
    StaviraDoc *doc = newScore(lib, "<layout><staves/></layout>", {}, Meter(4, 2), {});
    EXPECT_EQ(doc->numNoteObjs(TPos()), 0);
    EXPECT_FALSE(doc->insertChordSequence({TPos()}, {{chord(2, {35})}}, {}, {}, "", false, false));
    EXPECT_TRUE(doc->insertChordSequence({}, {}, {}, {}, "", false, true));
    EXPECT_EQ(doc->contentEnd(), 0);
    closeWithFinalBarline(doc);
    setTempo(doc, 100);
    addPageText(doc, "Titel", 15, 75, 8500, 600);

    const QString vltx = dir + "/empty.vltx";
    ASSERT_TRUE(lib.saveDoc(doc, vltx, Stavira::FILE_SCORE_XML, nullptr, true, true)) << lib.lastError().toStdString();
    QString output;
    EXPECT_TRUE(runTool("xmllint", {"--noout", "--schema", MARISCO_VLTX_XSD, vltx}, &output)) << output.toStdString();
    StaviraDoc *back = lib.openDoc(vltx, ".vltx");
    ASSERT_NE(back, nullptr) << lib.lastError().toStdString();
    EXPECT_TRUE(*back == *doc);

    const QString path = dir + "/empty.musicxml";
    ASSERT_TRUE(writeAll(path, "old"));
    EXPECT_FALSE(lib.saveDoc(doc, path, Stavira::FILE_MUSICXML, nullptr, true, true));
    EXPECT_EQ(lib.lastError(), "Fehler beim Speichern der Datei '" + path +
                                   "': die Partitur hat keine Notenzeilen, MusicXML braucht mindestens eine");
    EXPECT_EQ(readAll(path), QByteArray("old"));
}

TEST_F(StaviraMusicXml, SavingFailsWithATextNamingThePathAndLeavesTheFile)
{
    StaviraDoc *doc = smallScore(lib);
    const QString existing = dir + "/keep.musicxml";
    ASSERT_TRUE(writeAll(existing, "old"));
    ASSERT_TRUE(QDir(dir).mkdir("folder.musicxml"));
    const struct
    {
        QString path;
        bool overwrite;
        rlim_t fileLimit; // 0: none
        const char *reason;
    } rows[] = {{dir + "/no/such/folder/x.musicxml", true, 0, ""},
                // Not even root may create files here.
                {"/proc/marisco-test.musicxml", true, 0, ""},
                {existing, false, 0, "besteht schon"},
                {dir + "/folder.musicxml", true, 0, ""},
                // The disk fills up while the file is written: the old file stays.
                {existing, true, 512, ""}};
    for (const auto &row : rows) {
        bool saved = false;
        if (row.fileLimit > 0) {
            FileSizeLimit limit(row.fileLimit);
            ASSERT_TRUE(limit.ok());
            saved = lib.saveDoc(doc, row.path, Stavira::FILE_MUSICXML, nullptr, true, row.overwrite);
        } else {
            saved = lib.saveDoc(doc, row.path, Stavira::FILE_MUSICXML, nullptr, true, row.overwrite);
        }
        const QString prefix = "Fehler beim Speichern der Datei '" + row.path + "': ";
        EXPECT_FALSE(saved) << row.path.toStdString();
        EXPECT_TRUE(lib.lastError().startsWith(prefix)) << lib.lastError().toStdString();
        EXPECT_GT(lib.lastError().size(), prefix.size()) << "a reason follows the path";
        EXPECT_TRUE(lib.lastError().contains(row.reason)) << lib.lastError().toStdString();
        EXPECT_FALSE(QFileInfo(row.path).isFile() && row.path != existing) << row.path.toStdString();
    }
    EXPECT_EQ(readAll(existing), QByteArray("old"));
    // No half-written copy is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.musicxml"});
    // The complete file replaces the old one.
    ASSERT_TRUE(lib.saveDoc(doc, existing, Stavira::FILE_MUSICXML, nullptr, true, true));
    EXPECT_TRUE(readAll(existing).startsWith("<?xml"));
}

TEST_F(StaviraMusicXml, TextsLoseOnlyTheCharactersXmlCannotCarry)
{
    const QString title = QString::fromUtf8("Nocturne\x01 op.\x1f 9 – Nr. 2 \xf0\x9d\x84\x9e") + QChar(0xffff) +
                          QChar(0xd834) + " Ende";
    const QString kept = QString::fromUtf8("Nocturne op. 9 – Nr. 2 \xf0\x9d\x84\x9e Ende");
    StaviraDoc *doc = lib.createEmptyDoc(title);
    ScoreLayoutTemplateParams p;
    p.voicesPerStaff = {1};
    ASSERT_TRUE(doc->layout()->createEmptyTemplate(p, layoutXml(staffXml("A", "treble", "")).toUtf8()));
    addPageText(doc, title, 15, 75, 8500, 600);

    const QString path = save(doc, "texts");
    EXPECT_EQ(texts(parse(path), "credit-words"), QStringList{kept});

    // Score XML keeps the text object whole; the document's name loses the same
    // characters, so the file still reads back.
    const QString vltx = dir + "/" + "texts.vltx";
    ASSERT_TRUE(lib.saveDoc(doc, vltx, Stavira::FILE_SCORE_XML, nullptr, false, true));
    StaviraDoc *back = lib.openDoc(vltx, ".vltx");
    ASSERT_NE(back, nullptr) << lib.lastError().toStdString();
    EXPECT_EQ(back->name(), kept);
    EXPECT_EQ(back->drawObj(0)->props().text, title);
}

// A song with piano: the voice alone, the two piano staves of one instrument
// as a grand staff. Each staff stays a part of its own (its name and sound);
// the piano's two parts form one braced group with bar lines through it.
StaviraDoc *songWithPiano(Stavira &lib)
{
    auto staff = [](const QString &name, const QString &clef, const QString &instrument, int instr) {
        return "  <staffLayout description=\"" + name + "\">\n   <notation defaultClef=\"" + clef +
               "\"/>\n   <instrument name=\"" + instrument + "\"/>\n" +
               QString("   <sound instr=\"%1\"/>\n  </staffLayout>\n").arg(instr);
    };
    const QString layout = layoutXml(staff("Gesang", "treble", "Gesang", 52) + staff("Klavier R", "treble", "Klavier", 0) +
                                     staff("Klavier L", "bass", "Klavier", 0));
    StaviraDoc *doc = newScore(lib, layout, {0, 0, 0}, Meter(4, 2), {1, 1, 1});
    append(doc, {{chord(1, {39}), chord(2, {40}), chord(2, {41}), chord(0, {42})},
                 {chord(2, {39, 42}), chord(2, {40}), chord(1, {44}), chord(1, {39, 44}), chord(1, {37})},
                 {chord(0, {21, 28}), chord(1, {24}), chord(1, {17})}});
    closeWithFinalBarline(doc);
    setTempo(doc, 72);
    ScoreDivisionParams div;
    div.uniformFill = 1;
    EXPECT_TRUE(doc->divideScore(TSelection(), div, false));
    addPageText(doc, QString::fromUtf8("Lied"), 15, 75, 8500, 600);
    return doc;
}

TEST_F(StaviraMusicXml, GrandStaffIsOneBracedGroupOfPartsInItsGoldenFileAndInMuseScore)
{
    const QString path = save(songWithPiano(lib), "song");
    const QString golden = testDataPath("musicxml/grand-staff.musicxml");
    const QByteArray actual = readAll(path);
    const QByteArray expected = readAll(golden);
    if (actual != expected)
        writeAll(golden + ".actual", actual);
    EXPECT_EQ(actual.toStdString(), expected.toStdString())
        << "the written file is at " << (golden + ".actual").toStdString();

    // The part list: the voice's part, then the group around the piano's two.
    const QDomDocument file = parse(path);
    QStringList list;
    for (QDomElement e = file.documentElement().firstChildElement("part-list").firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        list << e.tagName() + " " + e.attribute("id") + e.attribute("type") + " " +
                    e.firstChildElement("group-symbol").text() + e.firstChildElement("group-barline").text();
    EXPECT_EQ(list, QStringList({"score-part P1 ", "part-group start braceyes", "score-part P2 ", "score-part P3 ",
                                 "part-group stop "}));
    expectFileHoldsTheModel(*songWithPiano(lib), file);

    // MuseScore shows three staves, the piano's two braced with bar lines
    // through them.
    const QString mscx = dir + "/song.mscx";
    QString output;
    ASSERT_TRUE(museScoreConverts(path, mscx, &output)) << output.toStdString();
    const QString score = QString::fromUtf8(readAll(mscx));
    EXPECT_EQ(score.count("<bracket type=\"1\" span=\"2\""), 1) << score.left(4000).toStdString();
    // The bar lines of the first piano staff reach down through both.
    EXPECT_TRUE(score.contains("<barLineSpan>2</barLineSpan>")) << score.left(4000).toStdString();
    EXPECT_TRUE(museScoreConverts(path, dir + "/song.pdf", &output)) << output.toStdString();
}

} // namespace
