/*
 * Tests the tablet composer, which the port picks once the fixture restarts as a tablet. The tests
 * cover its panel positions per orientation, including upside-down portrait, the outer dimming
 * after a rotation, and the static helper that opens the login over a given screen. SetUp restarts
 * with tablet device facts before launch, so the app is built for the larger screen from the
 * start; the phone composer is not involved.
 */
#include "community/composer/ipad_comment_view_controller.h"

#include <gtest/gtest.h>

#include "community/login/login_view.h"
#include "community/settings/settings_view_controller.h"
#include "core/user_info.h"
#include "platform/ui/navigation_controller.h"
#include "reader/ports/community_screens.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::ui::InterfaceOrientation;

class IpadCommentViewControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        restartAs(platform::DeviceFacts::tablet());
        launch();
    }
    // The composer and the login screen are presented modally on the navigation controller's top
    // view controller.
    platform::ui::ViewControllerPtr root() {
        return appDelegate()->navigationController()->topViewController();
    }
};

TEST_F(IpadCommentViewControllerTest, ThePanelStandsLowerInPortraitThanInLandscape) {
    ASSERT_TRUE(UserInfo("demo", "demo123").save());
    // An empty weak_ptr is passed as the delegate because these tests never check what happens
    // after a send.
    communityScreens().showCommentComposer(
        screenContext(), root(), std::weak_ptr<CommentViewControllerDelegate>(), 318539, "");
    waitIdle();
    auto composer =
        std::dynamic_pointer_cast<IpadCommentViewController>(root()->modalViewController());
    ASSERT_NE(composer, nullptr) << "the tablet's own composer";
    // In portrait the panel stands at (114, 280). In LandscapeLeft it stands at (242, 110).
    // Upside-down portrait is accepted here and gives the same position as portrait.
    EXPECT_EQ(composer->contentView()->frame().origin, (Point{114, 280}));

    ASSERT_TRUE(
        composer->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown));
    platform::ui::rotateDevice(window(), InterfaceOrientation::LandscapeLeft);
    waitIdle();
    EXPECT_EQ(composer->contentView()->frame().origin, (Point{242, 110}));
    platform::ui::rotateDevice(window(), InterfaceOrientation::PortraitUpsideDown);
    waitIdle();
    EXPECT_EQ(composer->contentView()->frame().origin, (Point{114, 280}));
}

TEST_F(IpadCommentViewControllerTest, TheDimmingCoversTheScreenAfterARotation) {
    ASSERT_TRUE(UserInfo("demo", "demo123").save());
    communityScreens().showCommentComposer(
        screenContext(), root(), std::weak_ptr<CommentViewControllerDelegate>(), 318539, "");
    waitIdle();
    auto composer =
        std::dynamic_pointer_cast<IpadCommentViewController>(root()->modalViewController());
    ASSERT_NE(composer, nullptr);
    const auto shadow = composer->shadowViewInRootController();
    ASSERT_NE(shadow, nullptr);
    const auto under = appDelegate()->navigationController()->view();
    ASSERT_TRUE(platform::ui::rotateDevice(window(), InterfaceOrientation::LandscapeLeft));
    waitIdle();
    // In landscape the navigation view is 1024 points wide, and the outer shadow must cover its
    // bounds exactly.
    EXPECT_EQ(under->bounds().width(), 1024);
    EXPECT_EQ(shadow->frame(), under->bounds());
}

TEST_F(IpadCommentViewControllerTest, TheLoginOpensOverTheGivenScreen) {
    // The helper needs no stored login. It presents the login-only settings screen modally and
    // animated on the given controller, with a LoginView among its direct subviews.
    IpadCommentViewController::showLoginWithRootViewControler(screenContext(), root());
    waitIdle();
    const auto settings =
        std::dynamic_pointer_cast<SettingsViewController>(root()->modalViewController());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->showOnlyLogin());
    EXPECT_EQ(settings->modalPresentationAnimated(), true);
    bool popup = false;
    for (const auto& subview : settings->view()->subviews())
        popup = popup || std::dynamic_pointer_cast<LoginView>(subview) != nullptr;
    EXPECT_TRUE(popup) << "the login popup over it";
}

}  // namespace
}  // namespace kalvani
