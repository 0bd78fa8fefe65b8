/*
 * Tests the top news screen: its navigation bar, the screen text for a row scrolled nearly out of
 * view, its layout after rotation, and the settings screen it presents modally. SetUp installs a
 * RecordingAnalyticsTracker before any test calls launch, so the screen's page view is recorded.
 * The helpers read the logo's image name from the navigation item's title view and the settings
 * button from the custom view of the right bar item, each returning empty or null when that piece
 * is absent.
 */
#include "reader/news_list/top_news_view_controller.h"

#include <gtest/gtest.h>

#include "platform/services/analytics_tracker.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::ui::InterfaceOrientation;

class TopNewsViewControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // Installed before launch, so the screen's first page view, "Top", is recorded.
        platform::services::AnalyticsTracker::install(tracker_);
    }

    std::shared_ptr<TopNewsViewController> screen() {
        return std::dynamic_pointer_cast<TopNewsViewController>(
            phoneTab(0)->viewControllers().front());
    }
    std::string logoName() {
        auto logo = std::dynamic_pointer_cast<platform::ui::ImageView>(
            screen()->navigationItem()->titleView());
        // Returns an empty name when the title view is not an image view or has no image.
        return logo && logo->image() ? logo->image()->name() : "";
    }
    std::shared_ptr<platform::ui::Button> settingsButton() {
        const auto& item = screen()->navigationItem()->rightBarButtonItem();
        // Null when there is no right bar item or its custom view is not a Button.
        return item ? std::dynamic_pointer_cast<platform::ui::Button>(item->customView()) : nullptr;
    }

    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker_ =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();
};

TEST_F(TopNewsViewControllerTest, TheBarShowsTheLogoAndTheSettingsButton) {
    launch();
    EXPECT_EQ(logoName(), "navbar_logo@2x.png");
    ASSERT_TRUE(settingsButton());
    EXPECT_EQ(screen()->navigationItem()->title(), "Главное");
    EXPECT_EQ(tracker_->pageviews(), (std::vector<std::string>{"Top"}));
    // The bar reads as the logo's text followed by the settings button as element [1].
    EXPECT_NE(screenText().find("── navigation bar\n   Kalvani   [1] Настройки\n"),
              std::string::npos)
        << screenText();
}

// A row scrolled up until only its bottom edge shows, below its texts, reads as what a tap does
// to it, and then as its texts again when they come back into view.
TEST_F(TopNewsViewControllerTest, ARowOfWhichOnlyTheEdgeShowsReadsAsATap) {
    launch();
    auto& table = *screen()->tableView();
    // Scrolling to 4 points above the first row's bottom leaves only that row's lower edge
    // showing, below its texts.
    const float bottom = table.rectForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)).maxY();
    table.simulateScrollTo({0, bottom - 4});
    waitIdle();
    const std::string edge = screenText();
    const auto head = edge.find("[2] table, rows 1–");
    ASSERT_NE(head, std::string::npos) << edge;
    // The line after the table heading must be exactly "   [3] (tap)\n": three spaces, "[3]", a
    // space, "(tap)" and a newline, 13 characters in all.
    EXPECT_EQ(edge.substr(edge.find('\n', head) + 1, 13), "   [3] (tap)\n") << edge;
    // The partly hidden row is not described by its cell type either.
    EXPECT_EQ(edge.find("Cell)"), std::string::npos) << edge;

    // At 30 points above the bottom, the row's texts come back into view and no row reads as a
    // tap.
    table.simulateScrollTo({0, bottom - 30});
    waitIdle();
    const std::string more = screenText();
    EXPECT_EQ(more.find("(tap)"), std::string::npos) << more;
}

TEST_F(TopNewsViewControllerTest, RotationRemakesTheLogoForTheNewOrientation) {
    launch();
    // Rotating to LandscapeLeft replaces the logo with its landscape image and keeps the settings
    // button.
    ASSERT_TRUE(platform::ui::rotateInterface(window(), InterfaceOrientation::LandscapeLeft));
    waitIdle();
    EXPECT_EQ(logoName(), "navbar_logo_landscape@2x.png");
    EXPECT_TRUE(settingsButton());
    // The rows take their landscape height.
    auto& table = *screen()->tableView();
    EXPECT_EQ(table.rectForRowAtIndexPath(platform::ui::IndexPath{0, 1}).height(), 94);
    // Rows already laid out take the 94-point height too, not only newly asked row rects.
    EXPECT_EQ(table.visibleCells().front()->frame().height(), 94);
    // Rotating back to portrait brings the portrait logo back.
    ASSERT_TRUE(platform::ui::rotateInterface(window(), InterfaceOrientation::Portrait));
    waitIdle();
    EXPECT_EQ(logoName(), "navbar_logo@2x.png");
}

TEST_F(TopNewsViewControllerTest, TheSettingsButtonOpensTheSettingsAndDoneClosesThem) {
    launch();
    // The tap goes through the touch driver and presents the settings screen modally with
    // animation.
    touch().tap(*settingsButton());
    waitIdle();
    auto settings = phoneTab(0)->modalViewController();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->modalPresentationAnimated(), true);
    EXPECT_NE(screenText().find("Настройки"), std::string::npos) << screenText();

    // Calls the settings done method directly; the modal screen is then dismissed with animation.
    screen()->settingsViewControllerDone();
    waitIdle();
    EXPECT_FALSE(phoneTab(0)->modalViewController());
    EXPECT_EQ(settings->modalDismissalAnimated(), true);
}

}  // namespace
}  // namespace kalvani
