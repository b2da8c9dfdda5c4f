// The application's statics below the GUI: defaults, setters, documents folder
// and the settings name.
#include "AppStatics.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "ConstIdentity.h"
#include "TestSupport.h"

TEST(AppStatics, DocumentsFolderIsCreatedAgainWhenMissing)
{
    const QString dir = AppStatics::documentsDir();
    EXPECT_TRUE(dir.endsWith("/Veltrano Marisco")) << dir.toStdString();
    // The test main points the documents location into the scratch folder.
    EXPECT_TRUE(dir.startsWith(testing::marisco::testTempRoot())) << dir.toStdString();
    ASSERT_TRUE(QFileInfo(dir).isDir());
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_EQ(AppStatics::documentsDir(), dir);
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST(AppStatics, SettersHoldAndDefaultsAreGerman)
{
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
    AppStatics::setModuleDir(QString());
    EXPECT_FALSE(AppStatics::moduleDir().isEmpty());
}

TEST(AppStatics, SettingsNameBackslashBecomesSubFolder)
{
    EXPECT_EQ(AppStatics::settingsApplicationName(APP_SETTINGS_NAME), "Veltrano Marisco/1");
    EXPECT_EQ(AppStatics::settingsApplicationName("plain"), "plain");
}
