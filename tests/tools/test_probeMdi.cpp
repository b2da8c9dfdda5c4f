// The widget probe's split document area, as a user runs it: operations in,
// panes and windows out, and its exit code for bad arguments.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <ostream>

#include "TestSupport.h"

using testing::marisco::runBuiltTool;
using testing::marisco::ToolRun;

namespace {

struct MdiCase
{
    const char *name;
    QStringList args;
    // Expected entries as compact JSON of one object.
    const char *expected;
};

void PrintTo(const MdiCase &c, std::ostream *os) { *os << c.name; }

class ProbeMdi : public ::testing::TestWithParam<MdiCase>
{
};

TEST_P(ProbeMdi, PanesAndWindowsAfterTheOperations)
{
    const MdiCase &c = GetParam();
    const ToolRun r = runBuiltTool("marisco-probe", QStringList{"mdi"} + c.args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QJsonObject expected = QJsonDocument::fromJson(c.expected).object();
    ASSERT_FALSE(expected.isEmpty());
    for (const QString &key : expected.keys()) {
        EXPECT_EQ(o[key], expected[key]) << key.toStdString() << ": " << r.out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProbeMdi,
    ::testing::Values(
        MdiCase{"empty", {"5"},
                R"({"panes":1,"canSplit":true,"canUnsplit":false,"nullSplits":0,"windows":[],"active":null,
                    "depths":[5],"activeArea":[true]})"},
        // The sibling's window joins the active pane, which keeps its window active.
        MdiCase{"unsplitGathers", {"5", "add", "h", "add:1", "add", "u"},
                R"({"panes":1,"canUnsplit":false,"windows":["w2","w3","w1"],"active":"w3","depths":[5]})"},
        MdiCase{"depthOneSplitsOnce", {"1", "add", "h", "v"},
                R"({"panes":2,"canSplit":false,"canUnsplit":true,"nullSplits":1,"depths":[1,1],
                    "activeArea":[true,false],"active":"w1"})"},
        // w1 | w2 over w3: Ctrl+Tab goes on across panes and wraps; Ctrl+Shift+Tab goes back.
        MdiCase{"cycleAcrossPanes", {"2", "add", "h", "add:1", "v", "add:2", "next", "next", "next", "prev"},
                R"({"panes":3,"windows":["w1","w2","w3"],"active":"w2","depths":[2,2,2],
                    "activeArea":[false,true,false]})"},
        MdiCase{"closedLastWindowTakesItsPane", {"5", "add", "h", "add:1", "close"},
                R"({"panes":1,"windows":["w1"],"active":"w1","activeArea":[true]})"}),
    [](const ::testing::TestParamInfo<MdiCase> &info) { return std::string(info.param.name); });

TEST(ProbeMdiBadArguments, ExitWithTwo)
{
    const QList<QStringList> bad = {{}, {"0"}, {"11"}, {"x"}, {"3", "split"}, {"3", "add:-1"}, {"3", "add:2"}};
    for (const QStringList &args : bad) {
        const ToolRun r = runBuiltTool("marisco-probe", QStringList{"mdi"} + args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("mdi: ")) << r.err.toStdString();
    }
}

} // namespace
