#include "platform/FileChooser.h"

#include <gtest/gtest.h>

// This platform's chooser delivers every file chosen: no limits unless a test asks for them.
TEST(FileChooser, HasNoSelectionLimitsUnlessATestSwitchesThemOn)
{
    EXPECT_FALSE(platform::FileChooser::hasSelectionLimits());
    platform::FileChooser::setHasSelectionLimitsForTesting(true);
    EXPECT_TRUE(platform::FileChooser::hasSelectionLimits());
    platform::FileChooser::setHasSelectionLimitsForTesting(false);
    EXPECT_FALSE(platform::FileChooser::hasSelectionLimits());
}
