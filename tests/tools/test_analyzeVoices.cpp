// The analysis tool's voice options: the language of the preset templates, voices
// from a template file, voices written to one, and their failures.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "AnalyzeRun.h"
#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

// Reduces the staves of a voice table to their names in order, so that a whole table can be
// compared with one list.
QStringList staffNames(const QJsonObject &voiceTable)
{
    QStringList names;
    for (const QJsonValue &s : voiceTable["staves"].toArray())
        names << s.toObject()["name"].toString();
    return names;
}

} // namespace

TEST(AnalyzeToolVoices, LanguageTemplatesAndVoiceFiles)
{
    const QString dir = makeTempDir("analyze-voices");
    const QString wav = dir + "/p.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "1", "pluck", "220"}));

    // The string trio in English, written as a kit template.
    const ToolRun a = analyze({"--json", "--language", "gb", "--preset", "5", "--save-voices", dir + "/trio.vlttrl", wav});
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    const QJsonObject o = jsonOut(a);
    // Kept as the reference: the runs that read the written templates back are compared with this
    // table.
    const QJsonObject vt = o["voiceTable"].toObject();
    EXPECT_EQ(vt["presetIndex"].toInt(), 5);
    EXPECT_EQ(staffNames(vt), (QStringList{"Violin", "Viola", "Cello"}));
    const QJsonObject cello = vt["voices"].toArray()[2].toObject();
    EXPECT_EQ(cello["name"].toString(), QString("Cello"));
    EXPECT_EQ(cello["color"].toString(), QString("#0070c0"));
    EXPECT_EQ(cello["instr"].toInt(), 42);
    EXPECT_EQ(cello["volume"].toInt(), 80);
    EXPECT_EQ(cello["minPitch"].toInt(), 36);
    EXPECT_EQ(cello["maxPitch"].toInt(), 65);
    // The default of true makes a missing key fail; with the usual default of false it would pass
    // unnoticed.
    EXPECT_FALSE(cello["chords"].toBool(true));
    EXPECT_TRUE(o["seconds"].toObject().contains("voicesFile"));
    EXPECT_GT(QFileInfo(dir + "/trio.vlttrl").size(), 0);

    // Read back in the same language: the same voices, recognised as the preset
    // again (in German the English staff names are no preset).
    const ToolRun b = analyze({"--json", "--language", "en", "--voices", dir + "/trio.vlttrl", "--save-voices",
                                dir + "/trio.vltx", wav});
    ASSERT_EQ(b.code, 0) << b.err.toStdString();
    const QJsonObject ob = jsonOut(b);
    // No --preset was given this time, so the option reads -1. The 5 in the voice table comes from
    // comparing the loaded voices with the presets.
    EXPECT_EQ(ob["preset"].toInt(), -1);
    EXPECT_EQ(ob["voiceTable"].toObject()["presetIndex"].toInt(), 5);
    // Compares the complete voice objects, so colour, instrument, volume and pitch range all have
    // to survive the way through the template file.
    EXPECT_EQ(ob["voiceTable"].toObject()["voices"], vt["voices"]);
    EXPECT_EQ(ob["voices"].toArray().size(), 3);

    // The score template has no voice data: default values, so no preset.
    const ToolRun c = analyze({"--json", "--language", "en", "--voices", dir + "/trio.vltx", wav});
    ASSERT_EQ(c.code, 0) << c.err.toStdString();
    EXPECT_EQ(jsonOut(c)["voiceTable"].toObject()["presetIndex"].toInt(), -1);
    // The names of the staves are kept in the score template even though the rest of the voice
    // data is not.
    EXPECT_EQ(staffNames(jsonOut(c)["voiceTable"].toObject()), staffNames(vt));
    // The same command without --json, to reach the text report and its line naming the voices
    // file.
    const ToolRun text = analyze({"--voices", dir + "/trio.vltx", wav});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(("voices:      " + dir + "/trio.vltx:").toUtf8())) << text.out.toStdString();

    // A language without templates takes German.
    const ToolRun d = analyze({"--json", "--language", "fr", "--preset", "11", wav});
    ASSERT_EQ(d.code, 0) << d.err.toStdString();
    const QJsonObject guitar = jsonOut(d)["voiceTable"].toObject();
    EXPECT_EQ(staffNames(guitar), QStringList{"Gitarre"});
    // Voices of one staff share its name, and the second gets a number added. Its sample keeps the
    // plain name, so the number must not leak into the sample.
    EXPECT_EQ(guitar["voices"].toArray()[1].toObject()["name"].toString(), QString("Gitarre (2)"));
    EXPECT_EQ(guitar["voices"].toArray()[1].toObject()["sample"].toString(), QString("Gitarre"));
}

TEST(AnalyzeToolVoices, TemplatesThatCannotBeReadOrWrittenExitWithTwo)
{
    const QString dir = makeTempDir("analyze-voices-bad");
    // This recording is never created. Each failure below is still expected with its own message,
    // so it has to be reported before the tool misses the recording.
    const QString wav = dir + "/a.wav";
    // In the second row the template does not exist either: the conflict between the two options
    // has to be found before the file is opened.
    const struct
    {
        QStringList args;
        // A QString, as the text contains the temporary folder. It must be the first thing on
        // stderr, so no other message may come before it.
        QString stderrStart;
    } cases[] = {
        {{"--voices", dir + "/missing.vltx", wav}, "Fehler beim Laden der Datei '" + dir + "/missing.vltx'"},
        {{"--voices", dir + "/x.vltx", "--preset", "3", wav}, "marisco-analyze: --voices and --preset"},
        {{"--save-voices", dir + "/no/dir/x.vltx", wav}, "Fehler beim Speichern der Datei '" + dir + "/no/dir/x.vltx'"},
    };
    for (const auto &c : cases) {
        const ToolRun r = analyze(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(c.stderrStart)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}
