#include "community/composer/ipad_comment_view_controller.h"

#include <gtest/gtest.h>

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
    platform::ui::ViewControllerPtr root() {
        return appDelegate()->navigationController()->topViewController();
    }
};

TEST_F(IpadCommentViewControllerTest, ThePanelStandsLowerInPortraitThanInLandscape) {
    ASSERT_TRUE(UserInfo("demo", "demo123").save());
    communityScreens().showCommentComposer(root(), std::weak_ptr<CommentViewControllerDelegate>(),
                                           318539, "");
    waitIdle();
    auto composer =
        std::dynamic_pointer_cast<IpadCommentViewController>(root()->modalViewController());
    ASSERT_NE(composer, nullptr) << "the tablet's own composer";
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

TEST_F(IpadCommentViewControllerTest, TheLoginOpensOverTheGivenScreen) {
    IpadCommentViewController::showLoginWithRootViewControler(root());
    waitIdle();
    const auto login = root()->modalViewController();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->modalPresentationAnimated(), true);
}

}  // namespace
}  // namespace kalvani
