// Text, time, path, JSON, XML and checksum helpers.
#include "ToolsText.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestSupport.h"

using testing::marisco::makeTempDir;

namespace {

// One row for the functions that return text. The call is stored and made only in the test body,
// so a row may also use the shared text defined further down.
struct TextCase
{
    const char *name;
    std::function<QString()> fn;
    const char *expected;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class TextResult : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TextResult, GivesExpectedText)
{
    // Both sides are turned into std::string, so a failure prints readable text.
    EXPECT_EQ(GetParam().fn().toStdString(), std::string(GetParam().expected)) << GetParam().name;
}

// A hundred letters that repeat the alphabet, ending in V since 99 % 26 = 21. The position of each
// letter can be read off, which shows where a text was cut.
const QString kHundred = [] {
    QString s;
    for (int i = 0; i < 100; ++i)
        s += QChar('A' + i % 26);
    return s;
}();

// A dot counts as the start of a suffix only after the last separator, and both slash and
// backslash are separators. A name that begins with its only dot is all suffix, so "dir/.profile"
// leaves "dir/".
INSTANTIATE_TEST_SUITE_P(
    Paths, TextResult,
    ::testing::Values(
        TextCase{"dotInDirectory", [] { return pathWithoutSuffix("C:\\data.dir\\file"); }, "C:\\data.dir\\file"},
        TextCase{"dotInDirectorySlash", [] { return pathWithoutSuffix("/data.dir/file"); }, "/data.dir/file"},
        TextCase{"plainSuffix", [] { return pathWithoutSuffix("C:/music/song.mp3"); }, "C:/music/song"},
        TextCase{"lastSuffixOnly", [] { return pathWithoutSuffix("song.tar.gz"); }, "song.tar"},
        TextCase{"noDot", [] { return pathWithoutSuffix("music/song"); }, "music/song"},
        TextCase{"backslashSuffix", [] { return pathWithoutSuffix("C:\\a\\b.wav"); }, "C:\\a\\b"},
        TextCase{"hiddenFile", [] { return pathWithoutSuffix("dir/.profile"); }, "dir/"}));

// Fractions are dropped, not rounded, so 59.999 stays at 0:59. The clock wraps at 24 hours in both
// directions: 25 hours read 1:00:00 and -1 reads as 86399 seconds. With the flag set, digits
// become zeros but the width is kept, so 754 seconds, or 12:34, gives "00:00".
INSTANTIATE_TEST_SUITE_P(
    Times, TextResult,
    ::testing::Values(
        TextCase{"justBelowAMinute", [] { return secToTimeText(59.999, false); }, "0:59"},
        TextCase{"minuteAndSecond", [] { return secToTimeText(61, false); }, "1:01"},
        TextCase{"fromOneHour", [] { return secToTimeText(3723.5, false); }, "1:02:03"},
        TextCase{"template", [] { return secToTimeText(3723.5, true); }, "0:00:00"},
        TextCase{"templateShort", [] { return secToTimeText(754, true); }, "00:00"},
        TextCase{"wrapsAt24Hours", [] { return secToTimeText(25 * 3600.0, false); }, "1:00:00"},
        TextCase{"negativeCountsBack", [] { return secToTimeText(-1, false); }, "23:59:59"},
        TextCase{"nanReadsAsZero", [] { return secToTimeText(std::nan(""), false); }, "0:00"}));

// The limit includes the ellipsis: 60 - 3 leaves 57 letters, 29 on the left and 28 on the right,
// so the left side gets the odd one. A limit shorter than the ellipsis still returns it whole, and
// that result is longer than the limit.
INSTANTIATE_TEST_SUITE_P(
    Elide, TextResult,
    ::testing::Values(
        TextCase{"hundredTo60", [] { return elideMiddle(kHundred, 60, "..."); },
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZABC...UVWXYZABCDEFGHIJKLMNOPQRSTUV"},
        TextCase{"exactLength", [] { return elideMiddle(kHundred.left(60), 60, "..."); },
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH"},
        TextCase{"shorterThanEllipsis", [] { return elideMiddle("abcdef", 2, "..."); }, "..."},
        TextCase{"oddKeep", [] { return elideMiddle("abcdefgh", 6, ".."); }, "ab..gh"},
        TextCase{"evenSplitLeftFirst", [] { return elideMiddle("abcdefgh", 5, ".."); }, "ab..h"}));

// The second argument is a set of characters, not a prefix, so blanks and tabs go in any mix. The
// function changes its argument in place, hence the local string in each row.
INSTANTIATE_TEST_SUITE_P(
    Leading, TextResult,
    ::testing::Values(
        TextCase{"blanks", [] { QString s = "  \t 150%"; removeLeadingChars(s, " \t"); return s; }, "150%"},
        TextCase{"allRemoved", [] { QString s = "   "; removeLeadingChars(s, " "); return s; }, ""},
        TextCase{"innerKept", [] { QString s = "0a0"; removeLeadingChars(s, "0"); return s; }, "a0"},
        TextCase{"emptyChars", [] { QString s = " x"; removeLeadingChars(s, ""); return s; }, " x"}));

struct SecCase
{
    const char *text;
    int expected;
};

void PrintTo(const SecCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class TextTimeToSec : public ::testing::TestWithParam<SecCase>
{
};

TEST_P(TextTimeToSec, Parses)
{
    EXPECT_EQ(timeTextToSec(GetParam().text), GetParam().expected);
}

// Seconds need two digits, and minutes may not exceed 59, so 75:00 is refused and not read as
// 1:15:00. Failure is -1, which keeps it apart from the valid 0:00. With hours, 1:02:03 is 3600 +
// 120 + 3 = 3723.
INSTANTIATE_TEST_SUITE_P(Table, TextTimeToSec,
                         ::testing::Values(SecCase{"3:07", 187}, SecCase{"1:02:03", 3723}, SecCase{"abc", -1},
                                           SecCase{"75:00", -1}, SecCase{"0:00", 0}, SecCase{"59:59", 3599},
                                           SecCase{"", -1}, SecCase{"3:7", -1}));

// Durations no clock can show still give a clock text, not an overflow.
TEST(TextTime, HugeDurationGivesAClockText)
{
    // 3e9 already exceeds a 32-bit int, and converting such a double directly to int is undefined
    // in C++. Only the form of the text is checked, not its value.
    for (double s : {1e300, -1e300, 3e9})
        EXPECT_TRUE(QRegularExpression("^\\d+:\\d\\d(:\\d\\d)?$").match(secToTimeText(s, false)).hasMatch()) << s;
}

// Each text the formatter writes reads back to its whole seconds.
TEST(TextTimeRoundTrip, FormattedTimesReadBack)
{
    // The added 0.75 would expose rounding up. The values lie around the change of format at 3600
    // and end at 86399, the last second before the clock wraps to zero.
    for (int s : {0, 9, 61, 599, 3599, 3600, 3723, 86399})
        EXPECT_EQ(timeTextToSec(secToTimeText(s + 0.75, false)), s) << s;
}

TEST(TextMd5, EmptyKnownAndMissingFiles)
{
    const QString dir = makeTempDir("md5");
    QFile empty(dir + "/empty.bin");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(fileMd5Hex(dir + "/empty.bin"), "d41d8cd98f00b204e9800998ecf8427e");

    QFile abc(dir + "/abc.txt");
    ASSERT_TRUE(abc.open(QIODevice::WriteOnly));
    abc.write("abc");
    // Closing flushes the buffered bytes; without it the checksum could read an incomplete file.
    abc.close();
    EXPECT_EQ(fileMd5Hex(dir + "/abc.txt"), "900150983cd24fb0d6963f7d28e17f72");

    // Failure gives an empty text, which differs from the 32 digits that an empty file produces,
    // so a caller can tell the two apart.
    EXPECT_EQ(fileMd5Hex(dir + "/missing.bin"), "");
    EXPECT_EQ(fileMd5Hex(dir), ""); // a directory cannot be read as a file
}

// A file larger than one read buffer is hashed whole.
TEST(TextMd5, LargeFile)
{
    const QString dir = makeTempDir("md5big");
    QFile f(dir + "/big.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A thousand writes of this block make the one million bytes of the known checksum.
    const QByteArray chunk(1000, 'a');
    for (int i = 0; i < 1000; ++i)
        f.write(chunk);
    f.close();
    // MD5 of one million 'a' characters (RFC 1321 test suite).
    EXPECT_EQ(fileMd5Hex(dir + "/big.bin"), "7707d6ae4e027c70eea2a935c2296f21");
    // The flag is read by the checksum while it works. Unset, it must not alter the result; set,
    // it yields the same empty text as a file that cannot be read.
    std::atomic<bool> stop{false};
    EXPECT_EQ(fileMd5Hex(dir + "/big.bin", stop), "7707d6ae4e027c70eea2a935c2296f21");
    stop = true;
    EXPECT_EQ(fileMd5Hex(dir + "/big.bin", stop), "") << "a stopped checksum gives up";
}

// Text that does not parse gives an empty object, so a typing mistake in a row would look like a
// missing key.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

struct JsonIntCase
{
    const char *name;
    const char *json;
    qint64 expected; // the value read, as the reader's own type converts it
};

void PrintTo(const JsonIntCase &c, std::ostream *os) { *os << c.name; }

class TextJsonShort : public ::testing::TestWithParam<JsonIntCase>
{
};

TEST_P(TextJsonShort, ReadsRounded)
{
    // 77 tells the two special cases apart: a missing key leaves it alone, while a value of the
    // wrong type replaces it with 0.
    qint16 v = 77;
    readJsonShort(json(GetParam().json), "v", v);
    EXPECT_EQ(v, GetParam().expected);
}

// Halves round upwards, as floor(x + 0.5) does: -2.5 gives -2 and -2.6 gives -3. Of a number too
// large for the type the low 16 bits remain, so 65537 becomes 1 and 40000 becomes -25536.
INSTANTIATE_TEST_SUITE_P(Table, TextJsonShort,
                         ::testing::Values(JsonIntCase{"halfUp", R"({"v": 2.5})", 3},
                                           JsonIntCase{"negativeHalfUp", R"({"v": -2.5})", -2},
                                           JsonIntCase{"negativeBelowHalf", R"({"v": -2.6})", -3},
                                           JsonIntCase{"missingKeepsValue", R"({"w": 5})", 77},
                                           JsonIntCase{"wrongTypeGivesZero", R"({"v": "12"})", 0},
                                           JsonIntCase{"lowBitsKept", R"({"v": 65537})", 1},
                                           JsonIntCase{"lowBitsNegative", R"({"v": 40000})", 40000 - 65536},
                                           JsonIntCase{"hugeGivesZero", R"({"v": 1e300})", 0}));

TEST(TextJson, ByteAndUIntKeepTheirLowBits)
{
    quint8 b = 9;
    readJsonByte(json(R"({"v": 255.5})"), "v", b);
    EXPECT_EQ(b, 0); // 256 keeps its low 8 bits
    readJsonByte(json(R"({"v": 7.49})"), "v", b);
    EXPECT_EQ(b, 7);
    readJsonByte(json("{}"), "v", b);
    EXPECT_EQ(b, 7);

    quint32 u = 1;
    readJsonUInt(json(R"({"v": 4294967295})"), "v", u);
    EXPECT_EQ(u, 4294967295u);
    // The value rounds to -2 and is kept as its low 32 bits, so the cast back to a signed type
    // recovers it.
    readJsonUInt(json(R"({"v": -2.5})"), "v", u);
    EXPECT_EQ(qint32(u), -2);
    readJsonUInt(json(R"({"v": true})"), "v", u);
    EXPECT_EQ(u, 0u);
}

TEST(TextJson, BoolDoubleStringDefaultsAndWrongTypes)
{
    bool flag = true;
    readJsonBool(json("{}"), "v", flag);
    EXPECT_TRUE(flag);
    readJsonBool(json(R"({"v": 1})"), "v", flag); // a number is no bool
    EXPECT_FALSE(flag);
    readJsonBool(json(R"({"v": true})"), "v", flag);
    EXPECT_TRUE(flag);

    double d = -1.0;
    readJsonDouble(json("{}"), "v", d);
    EXPECT_EQ(d, -1.0);
    readJsonDouble(json(R"({"v": 0.125})"), "v", d);
    EXPECT_EQ(d, 0.125);
    // A key holding null is present, so it counts as a wrong type and gives 0.0. Only an absent
    // key keeps the old value.
    readJsonDouble(json(R"({"v": null})"), "v", d);
    EXPECT_EQ(d, 0.0);

    QString s = "keep";
    readJsonString(json("{}"), "v", s);
    EXPECT_EQ(s, "keep");
    readJsonString(json(R"({"v": 3})"), "v", s);
    EXPECT_EQ(s, "");
    readJsonString(json(R"({"v": "Flöte"})"), "v", s);
    EXPECT_EQ(s, QString::fromUtf8("Flöte"));
}

QDomDocument domFrom(const char *xml)
{
    QDomDocument doc;
    // A fatal assertion cannot be used here, as it needs a function that returns void. After a
    // failed parse the test goes on with whatever the document holds.
    EXPECT_TRUE(doc.setContent(QByteArray(xml)));
    return doc;
}

TEST(TextDom, SortsAttributesAndWritesNoDeclaration)
{
    QDomDocument doc;
    QDomElement root = doc.createElement("staff");
    // Set in the wrong order on purpose, since the writer has to sort by name. Qt keeps attributes
    // in a hash, so unsorted output could vary between runs.
    root.setAttribute("b", "2");
    root.setAttribute("a", "1");
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\""));
    doc.appendChild(root);
    EXPECT_EQ(domToString(doc, -1), R"(<staff a="1" b="2"/>)");
}

TEST(TextDom, ChildrenCommentsTextAndEscaping)
{
    // The parser decodes the entities and the writer must escape them again. Processing
    // instructions are left out, both the declaration and the one inside the element, while the
    // comment stays.
    const QDomDocument doc =
        domFrom("<?xml version=\"1.0\"?><kit z=\"&amp;\" m=\"x\"><!-- drums --><voice n=\"1\">a &lt; b</voice>"
                "<?pi skip?><empty/></kit>");
    EXPECT_EQ(domToString(doc, -1),
              "<kit m=\"x\" z=\"&amp;\"><!-- drums --><voice n=\"1\">a &lt; b</voice><empty/></kit>");
}

TEST(TextDom, IndentLevels)
{
    const QDomDocument doc = domFrom("<a><b c=\"1\"><d/></b></a>");
    // The writer starts each element on a new line, the first one included.
    EXPECT_EQ(domToString(doc, 2).toStdString(), "\n<a>\n  <b c=\"1\">\n    <d/>\n  </b>\n</a>");
    EXPECT_EQ(domToString(doc, 0).toStdString(), "\n<a>\n<b c=\"1\">\n<d/>\n</b>\n</a>");
    EXPECT_EQ(domToString(QDomDocument(), 2), "");
}

TEST(TextDom, NonAsciiSurvives)
{
    const QDomDocument doc = domFrom("<v name=\"Stimme \xc3\xa4\">\xe2\x99\xaf</v>");
    EXPECT_EQ(domToString(doc, -1), QString::fromUtf8("<v name=\"Stimme ä\">♯</v>"));
}

// The argument list of a running application is fixed, so the command-line
// cases run this binary again with the argument under test; the child prints
// what it found.
TEST(TextModuleDir, ChildReport)
{
    // An ordinary run skips this test. The variable is set only by runChild, which starts this
    // same binary with a filter for this test alone.
    if (qEnvironmentVariableIsEmpty("MARISCO_MODULEDIR_CHILD"))
        GTEST_SKIP() << "runs only as the child of TextModuleDir.CommandLine";
    bool found = true;
    const QString dir = getModuleDir(true, &found);
    // The brackets let runChild pick the result out of GoogleTest's own output, and the bar
    // separates the directory from the flag.
    printf("MODULEDIR[%s|%d]\n", qPrintable(dir), found ? 1 : 0);
}

QString runChild(const QString &arg)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MARISCO_MODULEDIR_CHILD", "1");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TextModuleDir.ChildReport", arg});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const int a = out.indexOf("MODULEDIR[");
    const int b = out.indexOf("]\n", a);
    // The 10 is the length of the opening marker. If either marker is absent, because the child
    // failed or timed out, a null string comes back and the caller's comparison fails.
    return a < 0 || b < 0 ? QString() : out.mid(a + 10, b - a - 10);
}

TEST(TextModuleDir, CommandLine)
{
    const QString appDir = QCoreApplication::applicationDirPath();
    EXPECT_EQ(runChild("-moduleDir=D:/x"), "D:/x|1");
    // The directory comes back as it was given: relative, and with its closing slash.
    EXPECT_EQ(runChild("-moduleDir=rel/dir/"), "rel/dir/|1");
    // The option name is case-sensitive. This spelling is ignored, so the application's directory
    // is returned and the flag turns false.
    EXPECT_EQ(runChild("-moduledir=D:/x"), appDir + "|0");
}

TEST(TextModuleDir, WithoutCommandLine)
{
    // Starts as true so that the false checked below must have been written by the call. The last
    // call shows that the flag pointer may be left out.
    bool found = true;
    EXPECT_EQ(getModuleDir(false, &found), QCoreApplication::applicationDirPath());
    EXPECT_FALSE(found);
    EXPECT_EQ(getModuleDir(true), QCoreApplication::applicationDirPath());
}

} // namespace
