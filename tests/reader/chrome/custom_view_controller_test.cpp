/*
 * Tests CustomViewController: it hides the platform's back button, which orientations it accepts
 * on a phone and on a tablet, and how a rotation rebuilds the custom back button and title for a
 * pushed screen. The rotation test launches the app, pushes a titled screen onto the selected
 * tab's navigation controller, rotates the window and compares the button height and the rendered
 * screen text before and after.
 */
#include "reader/chrome/custom_view_controller.h"

#include <gtest/gtest.h>

#include "platform/foundation/device.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_item.h"
#include "reader/chrome/custom_navigation_bar.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::ui::InterfaceOrientation;

class CustomViewControllerTest : public testing::ScreenFixture {};

TEST_F(CustomViewControllerTest, HidesThePlatformsBackButton) {
    CustomViewController screen;
    // The platform's own back button is hidden so that only the custom one shows.
    EXPECT_TRUE(screen.navigationItem()->hidesBackButton());
}

TEST_F(CustomViewControllerTest, APhoneTurnsToAllButUpsideDownATabletToAll) {
    // A phone refuses only upside-down portrait; a tablet accepts it as well.
    const struct {
        bool tablet;
        InterfaceOrientation orientation;
        bool turns;
    } cases[] = {
        {false, InterfaceOrientation::Portrait, true},
        {false, InterfaceOrientation::LandscapeLeft, true},
        {false, InterfaceOrientation::LandscapeRight, true},
        {false, InterfaceOrientation::PortraitUpsideDown, false},
        {true, InterfaceOrientation::PortraitUpsideDown, true},
        {true, InterfaceOrientation::LandscapeRight, true},
    };
    for (const auto& c : cases) {
        // Only the trailing cases restart as a tablet, so all phone cases run before the first
        // restart.
        if (c.tablet) restartAs(platform::DeviceFacts::tablet());
        CustomViewController screen;
        // On failure the message prints whether the device is a tablet and the orientation's
        // number.
        EXPECT_EQ(screen.shouldAutorotateToInterfaceOrientation(c.orientation), c.turns)
            << c.tablet << " " << static_cast<int>(c.orientation);
    }
}

TEST_F(CustomViewControllerTest, ARotationGivesTheBackButtonTheLookOfTheComingOrientation) {
    launch();
    auto tabs = std::dynamic_pointer_cast<CustomTabBarController>(window().rootViewController());
    auto navigation =
        std::dynamic_pointer_cast<CustomNavigationController>(tabs->selectedViewController());
    auto pushed = std::make_shared<CustomViewController>();
    pushed->setTitle(std::string("Статья"));
    navigation->pushViewController(pushed, /*animated=*/false);
    waitIdle();
    // Reads the back button afresh each time, because a rotation may replace it.
    const auto backHeight = [&] {
        auto back = std::dynamic_pointer_cast<platform::ui::Button>(
            pushed->navigationItem()->leftBarButtonItem()->customView());
        return back->frame().height();
    };
    EXPECT_EQ(backHeight(), 31);
    // The later checks assume the rotation happened, so the test stops if it was refused.
    ASSERT_TRUE(platform::ui::rotateInterface(window(), InterfaceOrientation::LandscapeLeft));
    waitIdle();
    // After the rotation the button has the 25-point landscape height, down from 31 in portrait.
    EXPECT_EQ(backHeight(), 25);
    // The title label was made anew for the bar.
    EXPECT_EQ(pushed->navigationItem()->titleView(),
              navigation->customNavigationBar()->customTitle());
    EXPECT_NE(screenText().find("phone · landscape-left · Статья"), std::string::npos);
}

}  // namespace
}  // namespace kalvani
