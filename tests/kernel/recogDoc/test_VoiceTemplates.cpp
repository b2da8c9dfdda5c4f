// Voice templates and the presets built from the template resources: score and
// kit templates written and read back, what loading strips, the voice-data text
// of kit templates, the template languages.
#include "AppStatics.h"
#include "Stavira.h"
#include "TestSupport.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "kernel/recogDoc/VoiceTemplates.h"
#include "kernel/recogDoc/VoiceValuesUserData.h"

#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using testing::marisco::makeTempDir;
using testing::marisco::runTool;

// Runs VoiceTable through its templates: presets built from resources, files saved and loaded
// again, and the choice of language. A score template carries just the staves and their sounds; a
// kit template also holds colours and voice values as JSON text behind a fixed prefix. Loading
// replaces the layout first and so brings default colours and values, which usable kit data then
// overrides voice by voice. The language is global state in AppStatics, so the language tests set
// it back to German after each case.
QColor colorOf(int index)
{
    return VoiceTable::defaultColors(5)[index];
}

TEST(VoiceTablePreset, EveryPresetKnowsItselfAlsoAfterAKitTemplate)
{
    const QString dir = makeTempDir("presets");
    for (int i = 0; i < VOICE_PRESET_COUNT; ++i) {
        VoiceTable t;
        t.setPreset(i);
        EXPECT_EQ(t.presetIndex(), i);
        // The preset's colours are not taken over; the re-read's are.
        EXPECT_EQ(t.voiceColors(), VoiceTable::defaultColors(t.numVoices())) << i;
        // Saved as a kit template because presetIndex compares voice values too, and a score
        // template would lose them.
        const QString path = dir + QString("/preset%1.vlttrl").arg(i);
        QString error;
        ASSERT_TRUE(t.saveTemplateFile(path, true, error)) << error.toStdString();
        VoiceTable back;
        ASSERT_TRUE(back.loadTemplateFile(path, error)) << error.toStdString();
        EXPECT_EQ(back.presetIndex(), i);
        EXPECT_EQ(back.xml(), t.xml()) << i;
    }
}

TEST(VoiceTablePreset, PianoPresetsDifferOnlyInTheirValues)
{
    // These presets share one layout text, so presetIndex can tell them apart by their voice
    // values alone. Preset 1 has two voices per staff and therefore its own text.
    for (int i : {2, 3, 4})
        EXPECT_EQ(VoiceTable::preset(i).xml(), VoiceTable::preset(0).xml()) << i;
    EXPECT_NE(VoiceTable::preset(1).xml(), VoiceTable::preset(0).xml());
    VoiceTable t;
    t.setPreset(3);
    EXPECT_EQ(t.presetIndex(), 3);
    // voiceValues() gives access to the table's own list, so this edits the table in place. The
    // changed table matches no preset, which is reported as -1.
    t.voiceValues()[1].recog.chordsMaxTones = 5;
    EXPECT_EQ(t.presetIndex(), -1);
    // The GUI state does not count.
    t.setPreset(3);
    t.voiceValues()[0].userData.setValue(VoiceValuesUserData{true});
    EXPECT_EQ(t.presetIndex(), 3);
    // The default table, a single staff, is not a preset either.
    EXPECT_EQ(VoiceTable().presetIndex(), -1);

    EXPECT_EQ(VoiceTable::presetTitle(14), QString());
    EXPECT_EQ(VoiceTable::presetTitle(11), QStringLiteral("Gitarre"));
    EXPECT_TRUE(VoiceTable::isPresetGroupStart(8));
    EXPECT_FALSE(VoiceTable::isPresetGroupStart(9));
    // An index outside the presets ends the program with code 1. EXPECT_EXIT runs the call in a
    // child process, so the test run itself goes on.
    EXPECT_EXIT(VoiceTable::preset(14), ::testing::ExitedWithCode(1), "VoiceTable::preset - Invalid index");
}

TEST(VoiceTablePreset, ColoursAndValuesFromThePresetTable)
{
    const VoiceTable &organ = VoiceTable::preset(12);
    // The tables from VoiceTable::preset carry the preset's own colours, here red, blue and
    // orange. A table filled by setPreset would have the defaults for three voices: red, green and
    // blue.
    EXPECT_EQ(organ.voiceColors(), (QVector<QColor>{colorOf(0), colorOf(4), colorOf(3)}));
    EXPECT_EQ(organ.recogValues(), voicePresetDef(12).recog);
    for (const VoiceValues &v : organ.voiceValues())
        EXPECT_TRUE(v.quant.isUndefined());
    const VoiceTable &guitar = VoiceTable::preset(11);
    ASSERT_EQ(guitar.numVoices(), 2);
    EXPECT_EQ(guitar.voiceSound(1).sample, QStringLiteral("Gitarre"));
    EXPECT_EQ(guitar.voiceSound(1).genericSound, QStringLiteral("pluck.guitar.nylon.guitar"));
    EXPECT_EQ(guitar.voiceSound(0).instr, 24);
    EXPECT_EQ(VoiceTable::preset(9).voiceSound(0).volume, 100);
    EXPECT_EQ(VoiceTable::preset(9).staffTranspositions()[3], -7);
}

// A table of a clarinet with two voices (the second a percussion sound) and a
// staff without sounds, with values of its own.
VoiceTable ownTable()
{
    VoiceTable t;
    t.setXml(R"(<layout><distances><staffLines normal="1.8"/></distances><staves>
      <staffLayout description="Klarinette"><notation defaultClef="treble"/>
        <sound instr="71" transpose="-2"/><sound instr="9" percussion="true" volume="70"/></staffLayout>
      <staffLayout description="Stumm"/>
      <staffLayout description="Baß"><notation defaultClef="bass"/><sound instr="32"/></staffLayout>
    </staves></layout>)");
    // The middle staff has no sound and so no voice; entry 2 belongs to the third staff.
    QVector<VoiceValues> values(3);
    values[0].recog.minPitch = 50;
    values[1].recog.active = false;
    values[2].quant = CQuantSettings();
    values[2].quant.raster = 16;
    values[2].userData.setValue(VoiceValuesUserData{true});
    t.setVoiceValues(values);
    // Set after setXml, which would replace them by the default colours.
    t.setColors({QColor("#123456"), QColor("#abcdef"), QColor("#00ff00")});
    return t;
}

class VoiceTableTemplate : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so each one asks for its directory here before
    // writing files.
    void SetUp() override { dir = makeTempDir("templates"); }

    // Needs the external program xmllint. It takes all files in one run, and its messages are
    // returned for the failure text.
    bool schemaValid(const QStringList &files, QString *output)
    {
        return runTool("xmllint", QStringList{"--noout", "--schema", MARISCO_VLTX_XSD} + files, output);
    }

    QString dir;
};

TEST_F(VoiceTableTemplate, ScoreTemplateKeepsTheStavesAndDropsTheRest)
{
    // This table has colours, voice values and a percussion sound, all of which a score template
    // must not bring back.
    const VoiceTable t = ownTable();
    const QString path = dir + "/own.vltx";
    QString error;
    ASSERT_TRUE(t.saveTemplateFile(path, false, error)) << error.toStdString();
    QString output;
    EXPECT_TRUE(schemaValid({path}, &output)) << output.toStdString();
    VoiceTable back;
    ASSERT_TRUE(back.loadTemplateFile(path, error)) << error.toStdString();
    EXPECT_EQ(back.voicesPerStaff(), t.voicesPerStaff());
    EXPECT_EQ(back.staffTranspositions(), t.staffTranspositions());
    EXPECT_EQ(back.staffName(2), QString::fromUtf8("Baß"));
    EXPECT_EQ(back.voiceSound(0), t.voiceSound(0));
    // Templates never bring a percussion sound.
    ScoreSoundSound drums = t.voiceSound(1);
    ASSERT_TRUE(drums.percussion);
    drums.percussion = false;
    EXPECT_EQ(back.voiceSound(1), drums);
    EXPECT_FALSE(back.xml().contains("percussion"));
    EXPECT_EQ(back.voiceColors(), VoiceTable::defaultColors(3));
    EXPECT_EQ(back.voiceValues(), QVector<VoiceValues>(3));
    // The loaded text has been written anew with indent 1 and is not the text given to setXml.
    EXPECT_TRUE(back.xml().startsWith("\n<layout>\n <distances>"));
}

TEST_F(VoiceTableTemplate, KitTemplateBringsColoursAndValuesButNoGuiState)
{
    const VoiceTable t = ownTable();
    const QString path = dir + "/own.vlttrl";
    QString error;
    ASSERT_TRUE(t.saveTemplateFile(path, true, error)) << error.toStdString();
    QString output;
    EXPECT_TRUE(schemaValid({path}, &output)) << output.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The voice data: prefix, line feed, indented JSON, at 50 mm / 10 mm.
    EXPECT_TRUE(text.contains("x=\"5000\" y=\"1000\">VELTRANO_TRELLUNE_VOICES:\n[\n    {\n        \"color\": "
                              "\"#123456\",")) << text.toStdString();
    VoiceTable back;
    ASSERT_TRUE(back.loadTemplateFile(path, error)) << error.toStdString();
    EXPECT_EQ(back.voiceColors(), t.voiceColors());
    EXPECT_EQ(back.voiceValues(), t.voiceValues());
    // The comparison above passes with or without user data, so its absence needs this separate
    // check. The saved table had it on voice 2.
    EXPECT_FALSE(back.voiceValues()[2].userData.isValid());
    EXPECT_EQ(back.voiceValues()[2].quant.raster, 16);
}

TEST_F(VoiceTableTemplate, LoadingFitsTheSoundsToTheScoresVoicesAndStripsLibraryAttributes)
{
    // Staff 0: three voices in the score, two sounds; staff 1: one voice, two
    // sounds; staff 2: two voices, one sound; staff 3: no sound at all.
    const QString layout = R"(<layout singlePart="1"><staves>
      <staffLayout description="A"><notation defaultClef="treble" suppressSingle="1" suppressSingleVoices="1"/>
        <sound instr="1"><entryAssignment/><outputAssignment/><keep/></sound><sound instr="2"/></staffLayout>
      <staffLayout description="B"><sound instr="3"/><sound instr="4"/></staffLayout>
      <staffLayout description="C"><sound instr="5" percussion="true"/></staffLayout>
      <staffLayout description="D"/>
    </staves></layout>)";
    const QString path = dir + "/fit.vltx";
    Stavira lib;
    QString error;
    // The list gives the voices per staff of the score, which on purpose do not match the sounds
    // in the layout.
    ASSERT_TRUE(saveScoreTemplate(lib, layout, {3, 1, 2, 1}, QString(), path, error)) << error.toStdString();
    VoiceTable t;
    ASSERT_TRUE(t.loadTemplateFile(path, error)) << error.toStdString();
    // Staff A keeps its two sounds although the score has three voices; B loses its second sound;
    // the single sound of C is repeated for the second voice; D stays without a voice.
    EXPECT_EQ(t.voicesPerStaff(), (QVector<qint32>{2, 1, 2, 0}));
    // Voices count through all staves: 0 and 1 are on A, 2 on B, 3 and 4 on C. Instrument 3 shows
    // that the first sound of B was kept.
    EXPECT_EQ(t.voiceSound(2).instr, 3);
    EXPECT_EQ(t.voiceSound(3).instr, 5);
    EXPECT_EQ(t.voiceSound(4).instr, 5);
    // Searching for "suppressSingle" also finds suppressSingleVoices, so both attributes are
    // covered.
    for (const char *gone : {"singlePart", "suppressSingle", "entryAssignment", "outputAssignment", "percussion"})
        EXPECT_FALSE(t.xml().contains(gone)) << gone;
    // Just the named children of a sound are removed; an unknown one stays.
    EXPECT_TRUE(t.xml().contains("<keep/>"));
}

struct KitCase
{
    const char *name;
    const char *json; // after the prefix and its line feed
    QVector<QColor> colors;
    QVector<int> minPitches;
};

void PrintTo(const KitCase &c, std::ostream *os)
{
    *os << c.name;
}

class VoiceTableKitText : public ::testing::TestWithParam<KitCase>
{
};

// Three voices; the default colours are red, green, blue.
TEST_P(VoiceTableKitText, VoicesWithoutUsableDataKeepTheirDefaults)
{
    const KitCase &c = GetParam();
    const QString path = makeTempDir("kittext") + "/kit.vlttrl";
    Stavira lib;
    QString error;
    // The string trio supplies a valid layout with three voices, so the JSON text is the one thing
    // that varies between the cases.
    ASSERT_TRUE(saveScoreTemplate(lib, voiceTemplateLayoutXml("stringTrio"), {1, 1, 1},
                                  VoiceTable::templateTextPrefix + "\n" + c.json, path, error));
    VoiceTable t;
    ASSERT_TRUE(t.loadTemplateFile(path, error)) << error.toStdString();
    EXPECT_EQ(t.voiceColors(), c.colors);
    ASSERT_EQ(t.voiceValues().size(), 3);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(t.voiceValues()[v].recog.minPitch, c.minPitches[v]) << v;
}

const QColor RED("#c00000"), GREEN("#00b050"), BLUE("#0070c0"), GREY("#808080");

// Colour and values fall back separately: in "badColour" the first voice keeps the default red but
// still takes the lowest pitch 30. An entry without values gets the default 21, as the second
// voice of "allVoices" shows. Text that is not JSON, or not an array, is passed over as a whole,
// and the load still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceTableKitText,
    ::testing::Values(
        KitCase{"allVoices",
                R"([{"color":"#808080","voiceValues":{"recog":{"minPitch":30}}},{"color":"#808080"},
                    {"color":"#808080","voiceValues":{"recog":{"minPitch":40}}}])",
                {GREY, GREY, GREY}, {30, 21, 40}},
        KitCase{"fewerEntries", R"([{"color":"#808080","voiceValues":{"recog":{"minPitch":30}}}])",
                {GREY, GREEN, BLUE}, {30, 21, 21}},
        KitCase{"badColour", R"([{"color":"grau?","voiceValues":{"recog":{"minPitch":30}}},{},{"color":7}])",
                {RED, GREEN, BLUE}, {30, 21, 21}},
        KitCase{"notJson", "{kaputt", {RED, GREEN, BLUE}, {21, 21, 21}},
        KitCase{"notAnArray", R"({"color":"#808080"})", {RED, GREEN, BLUE}, {21, 21, 21}}),
    [](const ::testing::TestParamInfo<KitCase> &i) { return std::string(i.param.name); });

TEST_F(VoiceTableTemplate, FailedLoadsLeaveTheTableAsItWas)
{
    const QString damaged = dir + "/damaged.vltx";
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<vltx version=\"1\"><template voices=\"1\"/><layoutText><layout><staves/></layout></layoutText></vltx>");
    f.close();
    // One file does not exist and the other is well-formed XML that the loader refuses, so both
    // the opening and the reading of a file can fail here.
    for (const QString &path : {dir + "/missing.vltx", damaged}) {
        VoiceTable t = ownTable();
        const QString xml = t.xml();
        QString error;
        EXPECT_FALSE(t.loadTemplateFile(path, error));
        EXPECT_TRUE(error.startsWith("Fehler beim Laden der Datei '" + path + "'")) << error.toStdString();
        EXPECT_EQ(t.xml(), xml);
        // ownTable() builds the same table afresh on each call and so serves as the untouched
        // reference.
        EXPECT_EQ(t.voiceColors(), ownTable().voiceColors());
        EXPECT_EQ(t.voiceValues(), ownTable().voiceValues());
    }
    // A table whose XML the library refuses cannot be saved.
    VoiceTable broken;
    // setXml takes the unclosed text without complaint; the failure appears when saving.
    broken.setXml("<layout><staves><staffLayout>");
    QString error;
    EXPECT_FALSE(broken.saveTemplateFile(dir + "/broken.vltx", false, error));
    EXPECT_FALSE(error.isEmpty());
}

struct LanguageCase
{
    const char *configured;
    const char *templateLanguage;
    const char *violin;
};

void PrintTo(const LanguageCase &c, std::ostream *os)
{
    *os << "'" << c.configured << "'";
}

class VoiceTableLanguage : public ::testing::TestWithParam<LanguageCase>
{
protected:
    // Without this the last configured language would leak into later tests. The death test at the
    // end, for one, expects a path ending in "-de.vltx".
    void TearDown() override { AppStatics::setLanguage("de"); }
};

TEST_P(VoiceTableLanguage, TemplatesInTheConfiguredLanguageElseGerman)
{
    const LanguageCase &c = GetParam();
    AppStatics::setLanguage(c.configured);
    EXPECT_EQ(VoiceTable::templateLanguage(), QString(c.templateLanguage));
    VoiceTable t;
    // loadPresetTemplate takes the name without language or path and adds both itself, so the name
    // of the first staff tells which file was read.
    t.loadPresetTemplate("stringTrio");
    EXPECT_EQ(t.staffName(0), QString::fromUtf8(c.violin));
    EXPECT_EQ(t.numVoices(), 3);
}

// The codes gb, us and un all lead to the English templates. French, which has no templates, and
// an empty setting fall back to German.
INSTANTIATE_TEST_SUITE_P(Cases, VoiceTableLanguage,
                         ::testing::Values(LanguageCase{"de", "de", "Violine"}, LanguageCase{"fi", "fi", "Viulu"},
                                           LanguageCase{"en", "en", "Violin"}, LanguageCase{"gb", "en", "Violin"},
                                           LanguageCase{"us", "en", "Violin"}, LanguageCase{"un", "en", "Violin"},
                                           LanguageCase{"nl", "nl", "Viool"}, LanguageCase{"fr", "de", "Violine"},
                                           LanguageCase{"", "de", "Violine"}),
                         [](const ::testing::TestParamInfo<LanguageCase> &i) {
                             // gtest does not accept an empty test name, so the empty setting gets
                             // a word of its own.
                             return std::string(*i.param.configured ? i.param.configured : "empty");
                         });

TEST_F(VoiceTableTemplate, ResourcesHoldEveryTemplateInEveryLanguage)
{
    VoiceTable().loadPresetTemplate("piano"); // registers the resources
    QStringList copies;
    for (const QString &name : voiceTemplateNames())
        for (const QString &language : voiceTemplateLanguages()) {
            const QString resource = ":/kernel/recogDoc/templates/" + name + "-" + language + ".vltx";
            VoiceTable t;
            QString error;
            ASSERT_TRUE(t.loadTemplateFile(resource, error)) << error.toStdString();
            QVector<qint32> voices;
            for (int v : voiceTemplateVoicesPerStaff(name))
                voices << v;
            EXPECT_EQ(t.voicesPerStaff(), voices) << resource.toStdString();
            EXPECT_DOUBLE_EQ(t.staffLineDist(), 1.8);
            EXPECT_EQ(t.systemsTop(), 8);
            EXPECT_EQ(t.systemsBetween(), 5);
            copies << dir + "/" + name + "-" + language + ".vltx";
            // xmllint is a separate program and cannot open Qt resource paths, so each template is
            // copied to disk for the schema check.
            ASSERT_TRUE(QFile::copy(resource, copies.last()));
        }
    // 11 templates in 4 languages. A new template or language changes this number, and the
    // resources must then hold a file for every pair.
    EXPECT_EQ(copies.size(), 44);
    QString output;
    EXPECT_TRUE(schemaValid(copies, &output)) << output.toStdString();
    EXPECT_EQ(voiceTemplateNames().size(), 11);
}

// The presets depend on their built-in templates, so a missing one is fatal: the program ends with
// code 1 and names the resource. loadTemplateFile, in contrast, returns false with an error text
// and leaves the decision to the caller.
TEST(VoiceTableTemplateDeath, AMissingPresetTemplateEndsTheProgram)
{
    VoiceTable t;
    EXPECT_EXIT(t.loadPresetTemplate("nonesuch"), ::testing::ExitedWithCode(1),
                "LOAD_TEMPL - Error during loading template file "
                "':/kernel/recogDoc/templates/nonesuch-de.vltx'");
}

} // namespace
