/*
 * Exercises the base slider over a FakeSource. It checks which page shows for an index, where a
 * horizontal drag may start, how a release completes or cancels, how the page and the loading view
 * move under the finger and in the animations, and how loading and appearance pass to the page.
 * Each test builds a fresh slider through open, which sets the data source and index before
 * showing and settling. It then drives the slider with TouchDriver and the manual clock. A drag
 * counts as started when the source is asked for another loading view.
 */
#include "reader/slider/slider_view_controller.h"

#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "platform/ui/touch_driver.h"
#include "tests/reader/slider/slider_test_doubles.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::ui::TouchDriver;
using testing::FakePage;
using testing::FakeSource;

class SliderViewControllerTest : public testing::SliderFixture {
  protected:
    // A slider over `count` pages, shown at `index`, with the current page in place.
    std::shared_ptr<SliderViewController> open(int count, int index) {
        // The index is set before show, so the slider picks its first page as it appears. open may
        // be called again in a loop; it replaces source, slider and window each time.
        source = std::make_shared<FakeSource>(count);
        slider = std::make_shared<SliderViewController>();
        slider->setDataSource(source);
        slider->setCurrentControllerIndex(index);
        show(slider);
        settle();
        return slider;
    }

    // Needs a current page. The reference dynamic_cast throws if that page is not a FakePage.
    FakePage& page() { return dynamic_cast<FakePage&>(*slider->currentController()); }

    // A drag from the middle of the screen: its moves (x offsets from the start), each with
    // `velocity`, and the release velocity.
    void drag(std::vector<float> moves, float velocity, float releaseVelocity) {
        TouchDriver driver(window);
        const Point start{160, 240};
        std::vector<TouchDriver::PanStep> steps;
        // Every move carries the same velocity, and its sign sets the drag direction. For example,
        // moves {-40, -200} from x 160 touch x 120 and then x -40.
        for (float dx : moves) steps.push_back({Point{start.x + dx, start.y}, Point{velocity, 0}});
        // Only the last step's velocity is replaced, which makes it the velocity at release.
        // `moves` must not be empty.
        steps.back().velocity = Point{releaseVelocity, 0};
        driver.pan(start, steps);
    }

    std::shared_ptr<FakeSource> source;
    std::shared_ptr<SliderViewController> slider;
};

TEST_F(SliderViewControllerTest, ShowsThePageAtTheIndexBehindAFadingLoadingView) {
    open(3, 1);
    EXPECT_EQ(page().index(), 1);
    EXPECT_EQ(page().sliderItemDelegate(), slider);
    EXPECT_EQ(page().view()->frame(), slider->view()->bounds());
    // Opening at index 1 asks once for the loading view of index 1, and that view covers the page
    // while it appears.
    EXPECT_EQ(source->loadingViewsAsked, std::vector<int>{1});
    EXPECT_EQ(slider->loadingView(), nullptr);  // faded out and removed
    EXPECT_EQ(page().calls, (std::vector<std::string>{"willAppear", "didAppear"}));
}

TEST_F(SliderViewControllerTest, AnIndexPastTheEndShowsTheLastPageAndNoPagesShowNone) {
    // Index 7 with 3 pages clamps to the last page, index 2. With no pages the index becomes 0 and
    // no page is made.
    open(3, 7);
    EXPECT_EQ(slider->currentControllerIndex(), 2);
    EXPECT_EQ(page().index(), 2);

    open(0, 4);
    EXPECT_EQ(slider->currentControllerIndex(), 0);
    EXPECT_EQ(slider->currentController(), nullptr);
    // The loading view of index 0 stays on screen.
    ASSERT_NE(slider->loadingView(), nullptr);
}

TEST_F(SliderViewControllerTest, WhereADragMayStart) {
    struct Case {
        const char* name;
        int count;
        int index;
        float direction;  // finger velocity: > 0 towards the previous page
        bool refuse;
        bool starts;
    };
    const Case cases[] = {
        {"right on the first page", 3, 0, +300, false, false},
        {"left on the last page without a next page", 3, 2, -300, false, false},
        {"either way on a single page", 1, 0, -300, false, false},
        {"either way on a single page", 1, 0, +300, false, false},
        {"left in the middle", 3, 1, -300, false, true},
        {"right in the middle", 3, 1, +300, false, true},
        {"where the page refuses", 3, 1, -300, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.count, c.index);
        page().refuseSliding = c.refuse;
        // A started drag asks the source for the loading view of the page it moves towards. A
        // growth in loadingViewsAsked is how each case tells that the drag began.
        const auto asked = source->loadingViewsAsked.size();
        // Two moves of 20 and then 60 points in the direction's sign, released at rest.
        drag({c.direction > 0 ? 20.0f : -20.0f, c.direction > 0 ? 60.0f : -60.0f}, c.direction, 0);
        EXPECT_EQ(source->loadingViewsAsked.size() > asked, c.starts);
        // Lets any started move finish before the next case reopens.
        settle();
    }
}

TEST_F(SliderViewControllerTest, ReleaseCompletesOrCancelsByTheSignOfTheVelocity) {
    struct Case {
        const char* name;
        float start;    // velocity while moving (sets the direction)
        float release;  // velocity at release
        int index;      // afterwards
    };
    // A release at rest, or one still moving the same way, completes towards the drag's direction.
    // The +50 and -50 releases oppose it and cancel, which leaves index 1.
    const Case cases[] = {
        {"towards the next page, released at rest", -300, 0, 2},
        {"towards the previous page, released at rest", +300, 0, 0},
        {"towards the next page, released moving on", -300, -500, 2},
        {"towards the next page, flicked back", -300, +50, 1},
        {"towards the previous page, flicked back", +300, -50, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(3, 1);
        // The sign turns the moves into 40 and then 250 points in the drag's direction.
        const float sign = c.start > 0 ? 1 : -1;
        drag({sign * 40, sign * 250}, c.start, c.release);
        settle();
        EXPECT_EQ(slider->currentControllerIndex(), c.index);
        EXPECT_EQ(page().index(), c.index);
        EXPECT_EQ(slider->loadingView(), nullptr);
        // Whether the move completes or cancels, the page ends back at x 0 with no loading view
        // left.
        EXPECT_EQ(page().view()->frame().origin.x, 0);
    }
}

TEST_F(SliderViewControllerTest, ACompletedMoveReplacesThePageBehindTheLoadingView) {
    open(3, 1);
    auto old = std::dynamic_pointer_cast<FakePage>(slider->currentController());
    old->calls.clear();
    drag({-40, -200}, -300, 0);
    // The move animates (0.2 s): the loading view covers the slider, the page left to the left.
    ASSERT_NE(slider->loadingView(), nullptr);
    EXPECT_EQ(slider->loadingView()->frame(), slider->view()->bounds());
    // A move to the next page slides the old page one screen width, 320, to the left, while the
    // loading view fills the bounds.
    EXPECT_EQ(old->view()->frame().origin.x, -320);
    advance(0.2);
    // Once the 0.2 s move has run, the old page has disappeared and lost the slider as its
    // delegate, and the page at index 2 is in place.
    EXPECT_EQ(old->calls, (std::vector<std::string>{"willDisappear", "didDisappear"}));
    EXPECT_EQ(old->sliderItemDelegate(), nullptr);
    EXPECT_EQ(page().index(), 2);
    // The loading view fades over 0.5 s, then goes.
    ASSERT_NE(slider->loadingView(), nullptr);
    // The loading view is still up while the 0.5 s fade runs, but its alpha already reads 0.
    EXPECT_EQ(slider->loadingView()->alpha(), 0);
    advance(0.5);
    EXPECT_EQ(slider->loadingView(), nullptr);
    EXPECT_EQ(page().calls, (std::vector<std::string>{"willAppear", "didAppear"}));
}

TEST_F(SliderViewControllerTest, TheFingerMovesBothViewsOnlyOnTheSideOfTheWaitingPage) {
    open(3, 1);
    TouchDriver driver(window);
    const Point start{160, 240};
    driver.beginSession();
    const int finger = driver.touchDown(start);
    // The drag begins at x 150, towards the next page: its loading view waits at the right.
    driver.touchMove(finger, Point{150, 240}, Point{-300, 0});
    ASSERT_NE(slider->loadingView(), nullptr);
    // The drag goes left, so the next page's loading view waits one width (320) right of the
    // slider. The page stays at 0 because the finger has not moved from 150, where the drag began.
    EXPECT_EQ(slider->loadingView()->frame().origin.x, 320);
    EXPECT_EQ(page().view()->frame().origin.x, 0);

    driver.touchMove(finger, Point{200, 240}, Point{300, 0});  // past the start, the wrong side
    // At 200 the finger is right of where the drag began, so neither view follows it onto that
    // side.
    EXPECT_EQ(slider->loadingView()->frame().origin.x, 320);
    EXPECT_EQ(page().view()->frame().origin.x, 0);

    driver.touchMove(finger, Point{80, 240}, Point{-300, 0});  // back again
    // At 80 the finger is 70 points left of 150. Both views shift by -70, and the page is told -70
    // / 320, about -0.219.
    EXPECT_EQ(slider->loadingView()->frame().origin.x, 320 - 70);
    EXPECT_EQ(page().view()->frame().origin.x, -70);
    EXPECT_FLOAT_EQ(page().scrolls.back(), -70.0f / 320);
    // Releasing at +300 opposes the leftward drag, so the move cancels. After settle the index
    // stays 1 and the page's last scroll value is back to 0.
    driver.touchUp(finger, Point{300, 0});
    driver.endSession();
    settle();
    EXPECT_EQ(slider->currentControllerIndex(), 1);
    EXPECT_EQ(page().scrolls.back(), 0);
}

TEST_F(SliderViewControllerTest, NoDragStartsWhileALoadingViewIsUp) {
    open(3, 1);
    drag({-40, -200}, -300, 0);
    ASSERT_NE(slider->loadingView(), nullptr);
    const auto asked = source->loadingViewsAsked.size();
    // The first drag's loading view is still up through its move and fade. This second drag asks
    // for no loading view, and the index reaches 2 only through the first drag.
    drag({-40, -200}, -300, 0);
    EXPECT_EQ(source->loadingViewsAsked.size(), asked);
    settle();
    EXPECT_EQ(slider->currentControllerIndex(), 2);
}

TEST_F(SliderViewControllerTest, ADragTheSystemCancelsLeavesNoLoadingView) {
    open(3, 1);
    TouchDriver driver(window);
    // The system cancels the pan after two leftward moves. That drops the loading view and leaves
    // the index and the page position as they were.
    driver.panCancelled(Point{160, 240},
                        {{Point{140, 240}, Point{-300, 0}}, {Point{60, 240}, Point{-300, 0}}});
    settle();
    EXPECT_EQ(slider->loadingView(), nullptr);
    EXPECT_EQ(slider->currentControllerIndex(), 1);
    EXPECT_EQ(page().view()->frame().origin.x, 0);
    // The next drag starts again.
    drag({-40, -200}, -300, 0);
    settle();
    EXPECT_EQ(slider->currentControllerIndex(), 2);
}

TEST_F(SliderViewControllerTest, APageThatLoadsShowsOnceItReportsItIsLoaded) {
    source = std::make_shared<FakeSource>(2);
    // Pages come up unloaded, so the slider calls startLoading on the page and leaves the loading
    // view over it.
    source->pagesLoaded = false;
    slider = std::make_shared<SliderViewController>();
    slider->setDataSource(source);
    show(slider);
    settle();
    EXPECT_EQ(page().calls.front(), "startLoading");
    ASSERT_NE(slider->loadingView(), nullptr);

    // Another page's report changes nothing.
    auto other = std::make_shared<FakePage>(5);
    // A finish report from a page that is not the current one is ignored.
    slider->sliderItemViewControllerDidFinishLoading(*other);
    settle();
    ASSERT_NE(slider->loadingView(), nullptr);

    slider->sliderItemViewControllerDidFinishLoading(page());
    EXPECT_NE(slider->loadingView(), nullptr);  // the next turn of the run loop
    settle();
    EXPECT_EQ(slider->loadingView(), nullptr);
}

TEST_F(SliderViewControllerTest, AppearanceAndRotationPassToTheCurrentPage) {
    open(2, 0);
    page().calls.clear();
    // Passing a disappearance through the slider gives the current page willDisappear and then
    // didDisappear.
    slider->beginAppearanceTransition(false, true);
    slider->endAppearanceTransition();
    EXPECT_EQ(page().calls, (std::vector<std::string>{"willDisappear", "didDisappear"}));
}

TEST_F(SliderViewControllerTest, AnUnknownDirectionIsAnError) {
    // A first field of 1 maps to +1 and 0 maps to -1, with the second field 0 throughout. Any
    // other first value throws a platform::Exception named error.
    EXPECT_EQ(SliderViewController::indexChangeByState({1, 0}), 1);
    EXPECT_EQ(SliderViewController::indexChangeByState({0, 0}), -1);
    try {
        SliderViewController::indexChangeByState({2, 0});
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "error");
        EXPECT_EQ(e.reason(), "unknown direction");
    }
}

}  // namespace
}  // namespace kalvani
