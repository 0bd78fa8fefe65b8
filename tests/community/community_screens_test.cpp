/*
 * Checks that the community-screens port gives the reading layer the concrete settings screen and
 * sharing popup, each carrying the arguments it was given, and that launching configures the
 * sharing kit. The test launches the app first, because the kit's configuration and root view
 * controller are only read after that.
 */
#include "community/community_screens.h"

#include <memory>

#include <gtest/gtest.h>

#include "community/settings/settings_view_controller.h"
#include "community/sharing/article_sharing_view.h"
#include "core/news.h"
#include "platform/services/sharing_kit.h"
#include "reader/ports/community_screens.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

class NullSettingsDelegate : public SettingsViewControllerDelegate {
  public:
    void settingsViewControllerDone() override {}
};

class CommunityScreensTest : public testing::ScreenFixture {};

TEST_F(CommunityScreensTest, TheReadingLayerGetsTheSettingsScreenSharingAndItsConfiguration) {
    launch();
    EXPECT_EQ(platform::services::SharingKit::configurationValue("appName"), "Kalvani");

    auto delegate = std::make_shared<NullSettingsDelegate>();
    // The port returns a base pointer. The downcast yields null if the factory built another kind
    // of screen, and the ASSERT then stops the test before any member is read.
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(
        communityScreens().makeSettingsViewController(screenContext(), /*showOnlyLogin=*/true,
                                                      delegate));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->showOnlyLogin());
    EXPECT_EQ(settings->delegate(), delegate);

    auto news = News::create();
    // The same downcast check applies to the sharing popup, followed by a check that it holds the
    // very news object passed in.
    auto popup = std::dynamic_pointer_cast<ArticleSharingView>(
        communityScreens().makeSharingView(screenContext(), news));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->news(), news);
    // The kit's screens appear on the navigation controller that screens push onto.
    EXPECT_EQ(platform::services::SharingKit::rootViewController(),
              appDelegate()->navigationController());
}

}  // namespace
}  // namespace kalvani
