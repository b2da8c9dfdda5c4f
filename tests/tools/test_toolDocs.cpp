// The references in docs/ and the tools' own --help name the same options: a
// newly added option that the reference forgets, or a documented one that the
// tool no longer takes, fails here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// The tests read a reference from docs/, run the matching tool with --help, extract names from
// both texts with regular expressions and compare the sets in both directions. The path is found
// relative to the test data folder, so it does not depend on the working directory. A file that
// cannot be opened gives an empty text, which the tests must rule out first, since comparing empty
// sets would prove nothing.
QString docText(const QString &name)
{
    QFile f(QDir(testDataPath(QString())).absoluteFilePath("../../docs/" + name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QSet<QString> longOptions(const QString &text)
{
    QSet<QString> names;
    // The look-behind refuses dashes that follow a word character or another dash, so "a--b" and
    // "---x" do not count as options. The name is captured without its dashes and ends before a
    // value: "--size=3" gives "size". The set merges repeated mentions.
    QRegularExpression re("(?<![\\w-])--([a-z][a-z0-9-]*)");
    for (auto it = re.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// The synopsis lines of a reference: the indented command lines naming the tool.
QString synopsis(const QString &doc, const QString &tool)
{
    QString lines;
    // A block opens at an indented line that names the tool and takes in the indented lines after
    // it, so wrapped options are included. The first line with less than four spaces, also an
    // empty one, closes it.
    bool inBlock = false;
    for (const QString &line : doc.split('\n')) {
        if (line.startsWith("    build/bin/" + tool))
            inBlock = true;
        else if (!line.startsWith("    "))
            inBlock = false;
        if (inBlock)
            lines += line + '\n';
    }
    return lines;
}

TEST(ToolDocs, AnalyzeHelpAndReferenceNameTheSameOptions)
{
    const QString doc = docText("analyze.md");
    ASSERT_FALSE(doc.isEmpty());
    const ToolRun run = runBuiltTool("marisco-analyze", {"--help"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    QSet<QString> help = longOptions(QString::fromUtf8(run.out));
    // The help options are listed by the tool itself and are not expected in the reference.
    help.remove("help");
    help.remove("help-all");
    // Guards against a change in the help's format: if the pattern found next to nothing, the
    // loops below would pass without testing much.
    ASSERT_GT(help.size(), 20);
    const QSet<QString> documented = longOptions(doc);
    for (const QString &o : help)
        EXPECT_TRUE(documented.contains(o)) << "--" << o.toStdString() << " is not in docs/analyze.md";
    // The way back to --help is checked from the synopsis alone, so the prose may mention options
    // that this tool does not have.
    const QSet<QString> inSynopsis = longOptions(synopsis(doc, "marisco-analyze"));
    ASSERT_FALSE(inSynopsis.isEmpty());
    for (const QString &o : inSynopsis)
        EXPECT_TRUE(help.contains(o)) << "docs/analyze.md names --" << o.toStdString()
                                      << ", which --help does not list";
    for (const QString &o : help)
        EXPECT_TRUE(inSynopsis.contains(o)) << "--" << o.toStdString() << " is missing from the synopsis";
}

TEST(ToolDocs, ProbeHelpAndReferenceNameTheSameSubcommands)
{
    const QString doc = docText("probe.md");
    ASSERT_FALSE(doc.isEmpty());
    const ToolRun run = runBuiltTool("marisco-probe", {"--help"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    QSet<QString> help;
    // With MultilineOption ^ matches at each line's start. Exactly two spaces must precede the
    // name, so wrapped lines with a deeper indent are not taken for subcommands.
    QRegularExpression helpRe("^  ([a-z][a-z0-9-]*)", QRegularExpression::MultilineOption);
    for (auto it = helpRe.globalMatch(QString::fromUtf8(run.out)); it.hasNext();)
        help.insert(it.next().captured(1));
    ASSERT_FALSE(help.isEmpty());
    QSet<QString> documented;
    // A subcommand is a list item that opens with a backtick. The capture ends at the first
    // character outside the name, so "- `names extra`" would give "names".
    QRegularExpression docRe("^- `([a-z][a-z0-9-]*)", QRegularExpression::MultilineOption);
    for (auto it = docRe.globalMatch(doc); it.hasNext();)
        documented.insert(it.next().captured(1));
    // The documented set needs no check for emptiness: help has entries, and each of them would
    // fail here.
    for (const QString &c : help)
        EXPECT_TRUE(documented.contains(c)) << "subcommand " << c.toStdString() << " is not in docs/probe.md";
    for (const QString &c : documented)
        EXPECT_TRUE(help.contains(c)) << "docs/probe.md describes " << c.toStdString()
                                      << ", which marisco-probe --help does not list";
}

} // namespace
