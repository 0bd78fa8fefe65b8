#include "reader/slider/slider_with_loading_view_controller.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/touch_driver.h"
#include "tests/reader/slider/slider_test_doubles.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::ui::TouchDriver;
using testing::FakePage;
using testing::FakeSource;

class SliderWithLoadingViewControllerTest : public testing::SliderFixture {
  protected:
    void open(int count, int index, bool nextAvailable,
              std::vector<std::optional<std::int64_t>> ids = {}) {
        source = std::make_shared<FakeSource>(count, nextAvailable);
        source->ids = std::move(ids);
        slider = std::make_shared<SliderWithLoadingViewController>();
        slider->setDataSource(source);
        slider->setCurrentControllerIndex(index);
        show(slider);
        settle();
    }

    void dragLeft() {
        TouchDriver(window).pan(Point{200, 240},
                                {{Point{180, 240}, Point{-300, 0}}, {Point{40, 240}, Point{0, 0}}});
    }

    FakePage& page() { return dynamic_cast<FakePage&>(*slider->currentController()); }

    std::shared_ptr<FakeSource> source;
    std::shared_ptr<SliderWithLoadingViewController> slider;
};

TEST_F(SliderWithLoadingViewControllerTest, TheVirtualLastPageAsksForTheNextPageOnce) {
    open(3, 2, /*nextAvailable=*/true);
    EXPECT_EQ(slider->controllersCount(), 4);
    auto last = std::dynamic_pointer_cast<FakePage>(slider->currentController());

    dragLeft();
    settle();
    EXPECT_EQ(source->loadNextPageCalls, 1);
    // The loading view stays up, the index stays, the page stays out of view.
    ASSERT_NE(slider->loadingView(), nullptr);
    EXPECT_EQ(slider->currentControllerIndex(), 2);
    EXPECT_EQ(slider->currentController(), last);
    EXPECT_EQ(last->view()->frame().origin.x, -320);

    // Nothing starts meanwhile.
    dragLeft();
    settle();
    EXPECT_EQ(source->loadNextPageCalls, 1);

    // The next page is in: the same article again, the new ones reachable.
    source->count = 6;
    slider->sliderWithLoadingViewControllerDataSourceDidLoadNextPage();
    settle();
    EXPECT_EQ(slider->loadingView(), nullptr);
    EXPECT_EQ(slider->currentControllerIndex(), 2);
    EXPECT_EQ(page().index(), 2);
    EXPECT_NE(slider->currentController(), last);
    EXPECT_EQ(page().view()->frame().origin.x, 0);
    dragLeft();
    settle();
    EXPECT_EQ(page().index(), 3);
    EXPECT_EQ(source->loadNextPageCalls, 1);
}

TEST_F(SliderWithLoadingViewControllerTest, WithoutANextPageTheLastPageEndsTheSlider) {
    open(3, 2, /*nextAvailable=*/false);
    EXPECT_EQ(slider->controllersCount(), 3);
    const auto asked = source->loadingViewsAsked.size();
    dragLeft();
    settle();
    EXPECT_EQ(source->loadingViewsAsked.size(), asked);
    EXPECT_EQ(source->loadNextPageCalls, 0);
}

TEST_F(SliderWithLoadingViewControllerTest, AReloadOfTheListReloadsThePageShown) {
    open(3, 1, /*nextAvailable=*/false);
    auto shown = slider->currentController();
    source->count = 1;
    slider->sliderWithLoadingViewControllerDataSourceDidLoadNextPage();
    settle();
    EXPECT_EQ(slider->currentControllerIndex(), 0);
    EXPECT_NE(slider->currentController(), shown);
    EXPECT_EQ(source->loadNextPageCalls, 0);
}

// A reload finds the item shown again where the list now holds it (the nearest place, should it
// be there twice); an item the list no longer holds, or one without identity, keeps the index
// within the pages.
TEST_F(SliderWithLoadingViewControllerTest, AReloadShowsTheSameItemWhereverTheListNowHoldsIt) {
    using Ids = std::vector<std::optional<std::int64_t>>;
    struct Case {
        const char* name;
        Ids before;
        Ids after;
        int index;
    };
    const Case cases[] = {
        {"newer items sorted in above", {10, 20, 30}, {10, 15, 20, 25, 30, 40}, 4},
        {"older items added below", {10, 20, 30}, {10, 20, 30, 40, 50}, 2},
        {"held twice", {10, 20, 30}, {5, 10, 20, 30, 40, 50, 30}, 3},
        {"pruned", {10, 20, 30}, {10, 20}, 1},
        {"pruned, other items in its place", {10, 20, 30}, {10, 20, 25, 26}, 2},
        {"an item without identity", {10, 20, std::nullopt}, {5, 10, 20, std::nullopt}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(static_cast<int>(c.before.size()), 2, /*nextAvailable=*/true, c.before);
        dragLeft();  // onto the virtual page: the next page loads
        settle();
        ASSERT_EQ(source->loadNextPageCalls, 1);
        source->count = static_cast<int>(c.after.size());
        source->ids = c.after;
        slider->sliderWithLoadingViewControllerDataSourceDidLoadNextPage();
        settle();
        EXPECT_EQ(slider->currentControllerIndex(), c.index);
        ASSERT_TRUE(slider->currentController());
        EXPECT_EQ(page().index(), c.index);
        EXPECT_EQ(slider->loadingView(), nullptr);
    }
}

// The page built in place of the one shown takes over from it once the old one has gone;
// a move to another page is no take-over.
TEST_F(SliderWithLoadingViewControllerTest, ThePageRebuiltByAReloadTakesOverFromTheOldOne) {
    open(3, 1, /*nextAvailable=*/false);
    auto shown = std::dynamic_pointer_cast<FakePage>(slider->currentController());
    ASSERT_TRUE(shown);
    slider->sliderWithLoadingViewControllerDataSourceDidLoadNextPage();
    settle();
    auto rebuilt = std::dynamic_pointer_cast<FakePage>(slider->currentController());
    ASSERT_TRUE(rebuilt);
    ASSERT_NE(rebuilt, shown);
    EXPECT_EQ(rebuilt->tookOverFrom, shown.get());
    EXPECT_EQ(shown->calls.back(), "didDisappear");
    EXPECT_EQ(std::count(rebuilt->calls.begin(), rebuilt->calls.end(), "takeOver"), 1);

    dragLeft();
    settle();
    auto next = std::dynamic_pointer_cast<FakePage>(slider->currentController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->index(), 2);
    EXPECT_EQ(next->tookOverFrom, nullptr);
}

TEST_F(SliderWithLoadingViewControllerTest, TheSliderIsItsDataSourcesDelegateWhileItLives) {
    open(2, 0, false);
    EXPECT_EQ(source->delegate(), slider);

    // A second slider over the same list takes the link; the first leaving keeps it.
    auto second = std::make_shared<SliderWithLoadingViewController>();
    second->setDataSource(source);
    slider.reset();
    window.reset();
    testing::drain();
    EXPECT_EQ(source->delegate(), second);
    second.reset();
    EXPECT_EQ(source->delegate(), nullptr);
}

}  // namespace
}  // namespace kalvani
