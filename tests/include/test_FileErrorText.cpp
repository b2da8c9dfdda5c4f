// Why a write failed, in the user's words: a real full device (/dev/full)
// says the disk is full in German, any other failure keeps the system's text.
#include "FileErrorText.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(FileErrorText, AFullDeviceSaysTheDiskIsFull)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QFile file("/dev/full");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Beyond the file's buffer: written at once, and refused.
    const bool written = file.write(QByteArray(100000, 'x')) == 100000 && file.flush();
    EXPECT_FALSE(written);
    EXPECT_NE(file.error(), QFileDevice::NoError);
    EXPECT_EQ(FileErrorText::writeError(file), "Der Datenträger ist voll.");
}

TEST(FileErrorText, OtherFailuresKeepTheSystemsMessage)
{
    const QString dir = testing::marisco::makeTempDir("fileerror");
    QSaveFile file(dir + "/missing/folder/p.vltmr");
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    const QString system = file.errorString();
    EXPECT_FALSE(system.isEmpty());
    EXPECT_EQ(FileErrorText::writeError(file), system);
    EXPECT_NE(system, FileErrorText::diskFullText());
}

TEST(FileErrorText, OnlyTheSystemsFullDiskMessageCounts)
{
    EXPECT_TRUE(FileErrorText::isDiskFullMessage(qt_error_string(ENOSPC)));
    EXPECT_FALSE(FileErrorText::isDiskFullMessage(qt_error_string(EACCES)));
    EXPECT_FALSE(FileErrorText::isDiskFullMessage(QString()));
}

} // namespace
