// The probe's export dialog as a user runs it: the picture of the dialog with
// the built score, its JSON, and the exit codes of bad input.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runBuiltTool;
using testing::marisco::pluckedTune;
using testing::marisco::ToolRun;

namespace {

// Pixels of the picture's right half (the preview) that are neither page
// white nor the preview's grey ground: the engraved score.
int inkInPreview(const QImage &image)
{
    // Samples every second pixel in both directions, about a quarter of the area. The 50 hits the
    // test asks for thus stand for roughly 200 dark pixels.
    int ink = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = image.width() / 2; x < image.width(); x += 2)
            ink += qGray(image.pixel(x, y)) < 100;
    return ink;
}

TEST(ProbeExportDialog, ShowsTheDialogWithTheBuiltScore)
{
    const QString dir = makeTempDir("probe-exportdlg");
    const QString wav = pluckedTune(dir);
    ASSERT_FALSE(wav.isEmpty());
    // The options of one run and what the dialog must then show: the index of the chosen page
    // format, the file name without a known extension, and the index of the export format.
    struct Case
    {
        QStringList options;
        int pageFormatIndex;
        QString fileName;
        int format;
    };
    // The page format is 0 when no paper is given and -1 when the size matches no entry, as with
    // 20000x20000. The endings .musicxml and .pdf select formats 1 and 2 and are cut from the
    // name; .txt selects nothing, so the name stays whole and the format is 0.
    const Case cases[] = {
        {{"--target", dir + "/lied.musicxml", "--paper", "21600x27900"}, 5, dir + "/lied", 1},
        {{"--target", dir + "/lied.pdf", "--landscape", "--title", "Quer"}, 0, dir + "/lied", 2},
        {{"--target", "relativ.txt", "--paper", "20000x20000"}, -1, "relativ.txt", 0}};
    for (const Case &c : cases) {
        const QString png = dir + "/dialog.png";
        // All cases write the same picture, so the old one has to go first; otherwise a run that
        // wrote nothing would pass with the picture of the case before.
        QFile::remove(png);
        const ToolRun r = runBuiltTool("marisco-probe", QStringList{"export-dialog", png, wav} + c.options, 120000);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject d = QJsonDocument::fromJson(r.out).object()["dialog"].toObject();
        EXPECT_EQ(d["pageFormatIndex"].toInt(), c.pageFormatIndex) << r.out.toStdString();
        EXPECT_EQ(d["fileName"].toString(), c.fileName);
        EXPECT_EQ(d["format"].toInt(), c.format);
        EXPECT_GE(d["previewPages"].toInt(), 1);
        const QImage image(png);
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(inkInPreview(image), 50) << "the preview shows the score";
        // Nothing is exported.
        EXPECT_FALSE(QFileInfo::exists(dir + "/lied.musicxml") || QFileInfo::exists(dir + "/lied.pdf"));
    }
}

TEST(ProbeExportDialog, BadInputExitsWithTwo)
{
    const QString dir = makeTempDir("probe-exportdlg-bad");
    const QString wav = pluckedTune(dir);
    ASSERT_FALSE(wav.isEmpty());
    // This empty file serves two cases: as a recording that holds no audio, and as a parent folder
    // that cannot exist.
    QFile blocker(dir + "/datei");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Full argument lists, as one case leaves out the recording itself. The others fail on a zero
    // paper width, too many bars per system, an unknown option, a missing or unreadable recording,
    // and a picture path below a plain file.
    const QStringList cases[] = {
        {"export-dialog", dir + "/a.png", wav, "--paper", "0x100"},
        {"export-dialog", dir + "/a.png", wav, "--bars-per-system", "1000"},
        {"export-dialog", dir + "/a.png", wav, "--unknown"},
        {"export-dialog", dir + "/a.png"},
        {"export-dialog", dir + "/a.png", dir + "/fehlt.wav"},
        {"export-dialog", dir + "/a.png", dir + "/datei"},
        {"export-dialog", dir + "/datei/a.png", wav}};
    for (const QStringList &args : cases) {
        const ToolRun r = runBuiltTool("marisco-probe", args, 120000);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
    // Checked once after all runs: none of them may leave a picture behind.
    EXPECT_FALSE(QFileInfo::exists(dir + "/a.png"));
}

} // namespace
