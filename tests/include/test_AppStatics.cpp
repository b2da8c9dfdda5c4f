// The application's statics below the GUI: defaults, setters, documents folder
// and the settings name.
#include "AppStatics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "ConstIdentity.h"
#include "TestSupport.h"

// Checks the program-wide values that AppStatics keeps, the folders derived from them and the
// helpers that read names and ini files. The language, the research flag and the module folder are
// shared by all tests in the process, so a test that sets one puts it back at its end: "de", false
// and an empty module folder. Those tests use EXPECT and not ASSERT, so a failed check does not
// skip the reset. The ini tests only read from a folder they pass in and leave the shared values
// alone.
TEST(AppStatics, DocumentsFolderIsCreatedAgainWhenMissing)
{
    const QString dir = AppStatics::documentsDir();
    EXPECT_TRUE(dir.endsWith("/Veltrano Marisco")) << dir.toStdString();
    // The test main points the documents location into the scratch folder.
    EXPECT_TRUE(dir.startsWith(testing::marisco::testTempRoot())) << dir.toStdString();
    ASSERT_TRUE(QFileInfo(dir).isDir());
    ASSERT_TRUE(QDir(dir).removeRecursively());
    // Asking for the path is what creates the folder, so the call has to come before the check
    // that it exists.
    EXPECT_EQ(AppStatics::documentsDir(), dir);
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST(AppStatics, SettersHoldAndDefaultsAreGerman)
{
    // These are the defaults only as long as no earlier test has left another value behind.
    EXPECT_EQ(AppStatics::language(), "de");
    EXPECT_FALSE(AppStatics::isForschung());
    AppStatics::setLanguage("fi");
    AppStatics::setForschung(true);
    EXPECT_EQ(AppStatics::language(), "fi");
    EXPECT_TRUE(AppStatics::isForschung());
    AppStatics::setLanguage("de");
    AppStatics::setForschung(false);

    AppStatics::setModuleDir("/opt/marisco");
    EXPECT_EQ(AppStatics::moduleDir(), "/opt/marisco");
    // An empty folder is not kept as such: moduleDir() must still return a folder afterwards.
    AppStatics::setModuleDir(QString());
    EXPECT_FALSE(AppStatics::moduleDir().isEmpty());
}

TEST(AppStatics, SettingsNameBackslashBecomesSubFolder)
{
    EXPECT_EQ(AppStatics::settingsApplicationName(APP_SETTINGS_NAME), "Veltrano Marisco/1");
    // A name without a backslash comes back unchanged.
    EXPECT_EQ(AppStatics::settingsApplicationName("plain"), "plain");
}

struct LanguageCase
{
    const char *code;
    const char *help;
    const char *transl;
};

class AppStaticsLanguage : public ::testing::TestWithParam<LanguageCase>
{
};

// Checks each mapping twice, once as a function of the code and once through the language that is
// set. Help and translation differ: "us" and "gb" have help of their own but share the translation
// "en", and "un" is treated like "us".
TEST_P(AppStaticsLanguage, HelpAndTranslationLanguages)
{
    const LanguageCase &c = GetParam();
    EXPECT_EQ(AppStatics::helpLanguageOf(c.code), c.help);
    EXPECT_EQ(AppStatics::translLanguageOf(c.code), c.transl);
    AppStatics::setLanguage(c.code);
    EXPECT_EQ(AppStatics::helpLanguage(), c.help);
    EXPECT_EQ(AppStatics::translLanguage(), c.transl);
    AppStatics::setLanguage("de");
}

INSTANTIATE_TEST_SUITE_P(Codes, AppStaticsLanguage,
                         ::testing::Values(LanguageCase{"de", "de", "de"}, LanguageCase{"un", "us", "en"},
                                           LanguageCase{"us", "us", "en"}, LanguageCase{"gb", "gb", "en"},
                                           LanguageCase{"fi", "fi", "fi"}, LanguageCase{"nl", "nl", "nl"}));

TEST(AppStatics, VersionTextsAndFolders)
{
    EXPECT_EQ(AppStatics::versionText(), "1.0 - 00");
    EXPECT_EQ(AppStatics::fileVersionText(), "1.0.0.2");
    EXPECT_EQ(AppStatics::variant(), "light");

    // A fixed module folder makes the expected paths independent of where the test program lies.
    // They are compared as text and need not exist.
    AppStatics::setModuleDir("/opt/marisco");
    EXPECT_EQ(AppStatics::configDir(), "/opt/marisco/config");
    EXPECT_EQ(AppStatics::translationsDir(), "/opt/marisco/translations");
    EXPECT_EQ(AppStatics::examplesDir(), "/opt/marisco/examples");
    EXPECT_EQ(AppStatics::pluginsDir(), "/opt/marisco/plugins");
    EXPECT_EQ(AppStatics::helpDir(), "/opt/marisco/help");
    EXPECT_EQ(AppStatics::pythonDir(), "/opt/marisco");
    EXPECT_EQ(AppStatics::python27Dir(), "/opt/marisco/Python27");
    AppStatics::setModuleDir(QString());
    // Debian installs the help viewer among Qt's programs.
    EXPECT_TRUE(QFileInfo(AppStatics::qtAssistantDir() + "/assistant").isExecutable())
        << AppStatics::qtAssistantDir().toStdString();
    EXPECT_EQ(AppStatics::stdDocDir(), AppStatics::documentsDir());
}

struct IniCase
{
    const char *name;
    const char *distrib;   // nullptr: no file
    const char *forschung; // nullptr: no file
    const char *language;
    bool research;
};

class AppStaticsIni : public ::testing::TestWithParam<IniCase>
{
};

TEST_P(AppStaticsIni, LanguageAndResearchFlag)
{
    const IniCase &c = GetParam();
    const QString dir = testing::marisco::makeTempDir("appstatics-ini");
    // An ASSERT returns from the function it stands in, so a failure here leaves only the lambda
    // and the test goes on to its checks.
    const auto write = [&dir](const char *name, const char *text) {
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This write() takes a zero-terminated text, so only the part before the first zero byte
        // reaches the file.
        f.write(text);
    };
    if (c.distrib)
        write("distrib.ini", c.distrib);
    if (c.forschung)
        write("forschung.ini", c.forschung);
    EXPECT_EQ(AppStatics::readDistribLanguage(dir), c.language);
    EXPECT_EQ(AppStatics::readForschungFlag(dir), c.research);
}

// The keys count with or without a [General] section, and both "true" and "1" set the flag. A
// missing file, a missing key, an empty value, a list such as "fi, gb" or unreadable content gives
// the defaults "de" and false.
INSTANTIATE_TEST_SUITE_P(
    Files, AppStaticsIni,
    ::testing::Values(IniCase{"NoFiles", nullptr, nullptr, "de", false},
                      IniCase{"Set", "language=fi\n", "forschung=true\n", "fi", true},
                      IniCase{"InSection", "[General]\nlanguage=gb\n", "[General]\nforschung=1\n", "gb", true},
                      IniCase{"NoKeys", "other=fi\n", "other=true\n", "de", false},
                      IniCase{"EmptyValues", "language=\n", "forschung=\n", "de", false},
                      IniCase{"WrongTypes", "language=fi, gb\n", "forschung=maybe\n", "de", false},
                      IniCase{"Garbage", "\x01\x02\xff[[[\n=", "\xff\xfe\x00\x01", "de", false}),
    [](const ::testing::TestParamInfo<IniCase> &info) { return std::string(info.param.name); });
