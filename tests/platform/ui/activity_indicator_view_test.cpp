/*
 * Checks that a large white spinner starts hidden with a 37-point square frame, shows only while
 * animating unless hiding when stopped is turned off, and that switching to the gray style resizes
 * it to 20 points.
 */
#include "platform/ui/activity_indicator_view.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

TEST(ActivityIndicatorViewTest, HiddenWhileStoppedUnlessToldOtherwise) {
    ActivityIndicatorView spinner(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner.frame().size, (Size{37, 37}));
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_FALSE(spinner.isHidden());
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_TRUE(spinner.isHidden());

    spinner.setHidesWhenStopped(false);
    EXPECT_FALSE(spinner.isHidden());
    spinner.startAnimating();
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isHidden());

    spinner.setActivityIndicatorViewStyle(ActivityIndicatorViewStyle::Gray);
    EXPECT_EQ(spinner.frame().size, (Size{20, 20}));
}

}  // namespace
}  // namespace platform::ui
