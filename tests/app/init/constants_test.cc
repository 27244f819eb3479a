// The layout constants follow the desktop scale, before and after they are first set.
#include "init/constants.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

TEST(Constants, DialogSizesAndTextScaleFollowTheDesktopScale) {
  const double saved = scaleFactor;
  scaleFactor = 2.0;
  // A page built before the root's first frame already gets the scaled sizes.
  EXPECT_DOUBLE_EQ(Constants::commonDialogWidth(), 760);
  EXPECT_DOUBLE_EQ(Constants::commonDialogHeight(), 760);
  EXPECT_DOUBLE_EQ(Constants::textScaler(), 2.0);

  Constants::initializeConstants(24);
  EXPECT_DOUBLE_EQ(Constants::commonDialogWidth(), 760);
  EXPECT_DOUBLE_EQ(Constants::textScaler(), 2.0);
  EXPECT_DOUBLE_EQ(statusBarHeight, 24);

  scaleFactor = 1.25;
  Constants::initializeConstants();
  EXPECT_DOUBLE_EQ(Constants::commonDialogWidth(), 475);
  EXPECT_DOUBLE_EQ(Constants::commonDialogHeight(), 475);
  EXPECT_DOUBLE_EQ(statusBarHeight, 0);

  scaleFactor = saved;
  Constants::initializeConstants();
}

}  // namespace
}  // namespace moravin
