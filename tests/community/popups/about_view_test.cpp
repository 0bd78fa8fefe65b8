/*
 * Checks the About popup loaded from its interface file. Each loading reports one "About" page
 * view, and taps on its three labels open the developer's profile, the site and a mail draft to
 * the developer's mailbox, all read from the bundle's info values set in SetUp. The window lets
 * the touch driver deliver the taps.
 */
#include "community/popups/about_view.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community/popups/popups_interface.h"
#include "platform/foundation/bundle.h"
#include "platform/services/analytics_tracker.h"
#include "platform/ui/application.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using Strings = std::vector<std::string>;

class AboutViewTest : public testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        // Registers the popups' interface files so fromNib can find AboutView's.
        registerPopupsInterfaceFiles();
        platform::services::AnalyticsTracker::install(tracker);
        auto& bundle = platform::Bundle::main();
        bundle.setInfoValue("siteBaseUrl", "http://site.example");
        bundle.setInfoValue("developerProfileUrl", "https://social.example/dev");
        bundle.setInfoValue("developerMailbox", "dev@site.example");
        window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }

    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();
    std::shared_ptr<platform::ui::Window> window;
};

TEST_F(AboutViewTest, EachOpeningCountsOnceAndTheLabelsOpenTheDeveloperAndTheSite) {
    auto about = utils::fromNib<AboutView>();
    ASSERT_TRUE(about);
    window->addSubview(about);
    EXPECT_EQ(tracker->pageviews(), Strings{"About"});

    platform::ui::TouchDriver touch(window);
    // The taps run in this order, and the opened URLs are expected in the same order.
    touch.tap(*about->dornex7Label);
    touch.tap(*about->KalvaniLabel);
    touch.tap(*about->quenlovLabel);
    EXPECT_EQ(platform::ui::Application::shared().openedURLs(),
              (Strings{"https://social.example/dev", "http://site.example",
                       SettingsPopupView::mailDraftUrl("dev@site.example")}));
    EXPECT_TRUE(about->superview());  // the popup stays open

    // A second loading, never added to a window, still adds a page view, so the count follows
    // loading rather than display.
    utils::fromNib<AboutView>();
    EXPECT_EQ(tracker->pageviews(), (Strings{"About", "About"}));
}

}  // namespace
}  // namespace kalvani
