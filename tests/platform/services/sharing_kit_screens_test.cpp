/*
 * Tests the sharing kit's authorization and form screens on a 320 by 480 key window whose root is
 * a plain view controller. The fixture gives a Vkontakte sharer a URL item. It records the success
 * flag of every authorization-finished notification in finished, so a test can check both which
 * screen is in front and what was announced.
 */
#include "platform/services/sharing_kit_screens.h"

#include <any>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/notification_observation.h"
#include "platform/services/sharing_kit.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"
#include "tests/support/temp_container.h"

namespace platform::services {
namespace {

class SharingKitScreensTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<ui::Window>(graphics::Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        sharer = std::make_shared<VkontakteSharer>();
        sharer->setItem({ShareType::URL, "http://site/t=1", {}, "title"});
        observation.observe(
            SharingKit::kAuthorizationDidFinishNotification,
            [this](const Notification& notification) {
                // The notification must carry a bool under "success"; any_cast throws bad_any_cast
                // if the stored value is of another type.
                finished.push_back(std::any_cast<bool>(notification.userInfo.at("success")));
            });
    }

    kalvani::testing::TempContainer container;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<Sharer> sharer;
    std::vector<bool> finished;
    // Declared last, so it is destroyed first and stops observing before finished, which its
    // handler appends to, is destroyed.
    NotificationObservation observation;
};

TEST_F(SharingKitScreensTest, AuthorisationWithoutANameStaysAndCancelConnectsNothing) {
    int completions = 0;
    auto screen =
        std::make_shared<SharingAuthorizationViewController>(sharer, [&] { ++completions; });
    // Without a root set, the kit presents on the key window's front screen.
    ASSERT_TRUE(presentSharingScreen(screen));
    EXPECT_EQ(ui::ViewController::frontController(*window), screen);

    // A name made only of spaces counts as no name: login keeps the screen up and posts no
    // notification.
    screen->nameField()->setText("   ");
    screen->login();
    EXPECT_EQ(ui::ViewController::frontController(*window), screen);
    EXPECT_TRUE(finished.empty());

    screen->cancel();
    // Lets the dismissal finish before the front screen is checked.
    advance(1);
    EXPECT_EQ(ui::ViewController::frontController(*window), root);
    EXPECT_EQ(finished, std::vector<bool>{false});
    // Cancelling announces failure but never calls the completion, and the sharer stays
    // unauthorized.
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(sharer->isAuthorized());
}

TEST_F(SharingKitScreensTest, TheReturnKeyLogsInAndTheScreensPresentOverWhatIsPresented) {
    auto covering = std::make_shared<ui::ViewController>();
    // A screen already presented over root; the kit must stack its own screen on top of this one,
    // not on root.
    root->presentModalViewController(covering, /*animated=*/false);
    int completions = 0;
    auto screen =
        std::make_shared<SharingAuthorizationViewController>(sharer, [&] { ++completions; });
    ASSERT_TRUE(presentSharingScreen(screen));
    EXPECT_EQ(covering->modalViewController(), screen);

    screen->nameField()->setText("ivan");
    // The return key answers false yet logs in, with no advance needed: the completion runs once,
    // success is announced, and the screen is dismissed back to covering.
    EXPECT_FALSE(screen->textFieldShouldReturn(*screen->nameField()));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(ui::ViewController::frontController(*window), covering);
}

TEST_F(SharingKitScreensTest, APhoneScreenTurnsAllButUpsideDown) {
    // Only landscape left and portrait upside down are checked; the form accepts the first and
    // refuses the second.
    SharingFormViewController form(sharer);
    EXPECT_TRUE(
        form.shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(
        form.shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::PortraitUpsideDown));
}

}  // namespace
}  // namespace platform::services
