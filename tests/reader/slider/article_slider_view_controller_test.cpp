/*
 * Checks that the article slider hides its back button and the bottom bar when pushed, and that a
 * completed swipe records one analytics event while a cancelled swipe records none. The fixture
 * installs a recording tracker after the shared slider fixture sets up. swipeEvents counts only
 * the events whose category and action both read ArticleSlider.
 */
#include "reader/slider/article_slider_view_controller.h"

#include <gtest/gtest.h>

#include "platform/services/analytics_tracker.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/touch_driver.h"
#include "tests/reader/slider/slider_test_doubles.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::services::RecordingAnalyticsTracker;
using platform::ui::TouchDriver;
using testing::FakeSource;

class ArticleSliderViewControllerTest : public testing::SliderFixture {
  protected:
    void SetUp() override {
        SliderFixture::SetUp();
        // Installed after the base SetUp, so the tracker is in place before the test shows any
        // slider and every event it sends lands in `tracker`.
        platform::services::AnalyticsTracker::install(tracker);
    }

    int swipeEvents() const {
        int count = 0;
        for (const auto& event : tracker->events())
            if (event.category == "ArticleSlider" && event.action == "ArticleSlider") ++count;
        return count;
    }

    std::shared_ptr<RecordingAnalyticsTracker> tracker =
        std::make_shared<RecordingAnalyticsTracker>();
};

TEST_F(ArticleSliderViewControllerTest, ReportsEachCompletedSwipeOnce) {
    auto source = std::make_shared<FakeSource>(4);
    auto slider = std::make_shared<ArticleSliderViewController>();
    EXPECT_TRUE(slider->navigationItem()->hidesBackButton());
    EXPECT_TRUE(slider->hidesBottomBarWhenPushed());
    slider->setDataSource(source);
    show(slider);
    settle();

    TouchDriver driver(window);
    // Each swipe starts at x 200, moves left to 180 and then to 60 with finger velocity -300, and
    // releases with `release` as its velocity. settle lets the move and the fade finish before the
    // next swipe starts.
    const auto swipe = [&](float release) {
        driver.pan(Point{200, 240},
                   {{Point{180, 240}, Point{-300, 0}}, {Point{60, 240}, Point{release, 0}}});
        settle();
    };
    swipe(0);
    swipe(-400);
    EXPECT_EQ(swipeEvents(), 2);
    swipe(+200);  // flicked back: cancelled
    EXPECT_EQ(swipeEvents(), 2);
    // The two completed moves from index 0 leave the slider at 2, and the flicked-back third swipe
    // keeps it there.
    EXPECT_EQ(slider->currentControllerIndex(), 2);
}

}  // namespace
}  // namespace kalvani
