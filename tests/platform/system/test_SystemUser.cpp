// The login name, checked against what the system's own tool reports.
#include "platform/system/SystemUser.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(SystemUser, NameMatchesTheSystemTool)
{
    QString out;
    ASSERT_TRUE(testing::marisco::runTool("id", {"-un"}, &out)) << out.toStdString();
    EXPECT_EQ(systemUserName(), out.trimmed());
}
