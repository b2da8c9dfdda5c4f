// The icon manager as the shared code's icon provider.
#include "IconManager.h"
#include "IncludeIcon.h"

#include <gtest/gtest.h>

namespace {

TEST(IconManager, InstallsItselfAndServesScalableIncludeIcons)
{
    setIncludeIconProvider(nullptr);
    IconManager manager;
    EXPECT_EQ(includeIconProvider(), &manager);
    for (const char *name : {"accept", "musicNote16", "musicKeyFl6", "musicRest0", "musicTriplet"}) {
        const QIcon icon = includeIcon(name);
        ASSERT_FALSE(icon.isNull()) << name;
        // The SVG renders at any size, not only at the built-in PNG's 32 pixels.
        EXPECT_EQ(icon.pixmap(64, 64).size(), QSize(64, 64)) << name;
    }
    EXPECT_TRUE(manager.icon("noSuchIcon").isNull());
    EXPECT_TRUE(includeIcon("noSuchIcon").isNull());
    setIncludeIconProvider(nullptr);
}

} // namespace
