// The widget probe's view-state subcommand, as a user runs it: a default
// recognition-view state written and read back, and files it refuses (cut,
// newer, missing, unwritable) with exit code 2.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "TestSupport.h"

using testing::marisco::hexBytes;
using testing::marisco::makeTempDir;
using testing::marisco::runBuiltTool;
using testing::marisco::ToolRun;

namespace {

// The tests let marisco-probe write a default view state, change the file's bytes where needed and
// have the tool read it back in a second process. Reading gives JSON for a good file, while a bad
// one gives exit code 2, a message and no output. The patches work on fixed byte offsets, so they
// depend on the layout checked in the first test. The reading helper returns an empty array for a
// file it cannot open, so that failure shows up in the comparison that follows.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly discards the old content, and the file is flushed and closed on return,
// before the tool reads it. The assertion leaves just this helper; the calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ProbeViewState, WritesTheDefaultStateAndReadsItBack)
{
    const QString dir = makeTempDir("probe-view-state");
    const QString file = dir + "/state.bin";
    const ToolRun w = runBuiltTool("marisco-probe", {"view-state", "write", file});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    // The numbers are little-endian, so 02000000 is 2. The prefix covers 22 bytes, and the
    // settings after it are checked through the reader further down.
    const QByteArray bytes = readAll(file);
    // Version, valid, full, the modes 2 and 4, no zooms, no intensities.
    EXPECT_TRUE(bytes.startsWith(hexBytes("01000000 00 00 02000000 04000000 00000000 00000000")));

    // The three extra bytes show that the reader stops exactly at the end of its own data: they
    // must come back as bytesLeft and cause no error.
    writeAll(file, bytes + "xyz");
    const ToolRun r = runBuiltTool("marisco-probe", {"view-state", "read", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    // Comparing the QJsonValue itself also checks that the key exists. toBool() would turn a
    // missing entry into false and pass.
    EXPECT_EQ(o["valid"], false);
    EXPECT_EQ(o["full"], false);
    EXPECT_EQ(o["displayMode"], 2);
    EXPECT_EQ(o["audioEditMode"], 4);
    EXPECT_EQ(o["zooms"], QJsonArray());
    EXPECT_EQ(o["intensities"], QJsonArray());
    EXPECT_EQ(o["scrollPos"], QJsonArray());
    EXPECT_EQ(o["splitTop"], 2);
    EXPECT_EQ(o["splitBottom"], 1);
    EXPECT_EQ(o["bytesLeft"], 3);
    const QJsonObject s = o["viewSettings"].toObject();
    EXPECT_EQ(s.size(), 14);
    EXPECT_EQ(s["showBackgr"], true);
    EXPECT_EQ(s["showTempoCurve"], false);
    EXPECT_EQ(s["workRaster"], (QJsonArray{8, false}));
    EXPECT_EQ(s["barlinesAlways"], false);
}

// One damaged file: the name labels the test, and the patch turns the good bytes into bad ones. A
// plain function pointer is enough, as the lambdas capture nothing.
struct Refused
{
    const char *name;
    // Patches the written default state; null: the file is missing.
    QByteArray (*patch)(QByteArray);
};

// googletest finds this by argument-dependent lookup and shows the name in its reports instead of
// the struct's raw bytes.
void PrintTo(const Refused &c, std::ostream *os) { *os << c.name; }

class ProbeViewStateRefuses : public ::testing::TestWithParam<Refused>
{};

TEST_P(ProbeViewStateRefuses, WithAMessageAndExitCodeTwo)
{
    const QString dir = makeTempDir("probe-view-state-bad");
    const QString file = dir + "/state.bin";
    // Every case starts from a freshly written good file, so the refusal can come from nothing but
    // the patch or the removal.
    ASSERT_EQ(runBuiltTool("marisco-probe", {"view-state", "write", file}).code, 0);
    if (GetParam().patch)
        writeAll(file, GetParam().patch(readAll(file)));
    else
        QFile::remove(file);
    const ToolRun r = runBuiltTool("marisco-probe", {"view-state", "read", file});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("marisco-probe: view-state:")) << r.err.toStdString();
}

// Offset 14 follows the version (4 bytes), two flags (1 each) and two modes (4 each), which is
// where the zoom count stands; ffffff7f makes it 2147483647 with no such data behind it. The last
// argument names the tests, and googletest accepts just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Files, ProbeViewStateRefuses,
    ::testing::Values(Refused{"Truncated", [](QByteArray b) { return b.left(b.size() - 1); }},
                      Refused{"HugeZoomCount",
                              [](QByteArray b) { return b.replace(14, 4, hexBytes("ffffff7f")); }},
                      Refused{"Newer", [](QByteArray b) { return b.replace(0, 4, hexBytes("02000000")); }},
                      Refused{"Missing", nullptr}),
    [](const ::testing::TestParamInfo<Refused> &i) { return std::string(i.param.name); });

TEST(ProbeViewState, AFileThatCannotBeWrittenOrBadArgumentsExitWithTwo)
{
    const ToolRun w = runBuiltTool("marisco-probe", {"view-state", "write", "/nonexistent-dir/x/state.bin"});
    EXPECT_EQ(w.code, 2);
    EXPECT_FALSE(w.err.isEmpty());
    // An unknown verb and a missing file name are both argument errors with the same exit code.
    EXPECT_EQ(runBuiltTool("marisco-probe", {"view-state", "show", "x"}).code, 2);
    EXPECT_EQ(runBuiltTool("marisco-probe", {"view-state", "read"}).code, 2);
}

} // namespace
