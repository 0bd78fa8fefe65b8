/*
 * Exercises LiveWebView's collapsible header. A drag that ends past half the header's height from
 * the top collapses it. A drag that brings more than half of it back while collapsed expands it,
 * and everything in between snaps to the nearer edge. Each test drives the view's ScrollView
 * through simulated drags, then advances the main-thread clock so the settling move and any bounce
 * back run before the collapsed flag, offset and top inset are checked. The fixture's view keeps
 * its state across cases within a test, so cases either rebuild it or return it to the top first.
 */
#include "community/live/live_web_view.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;

constexpr float kVisibleHeight = 400;
// Half is taken as 41 / 2 = 20 in integer terms, so 20 is "exactly half" in the cases below and 21
// is the first value past it.
constexpr int kHeader = 41;  // half: 20

class LiveWebViewTest : public testing::MainThreadFixture {
  protected:
    // Loading comes before the header height is set; the cases that rebuild the view repeat this
    // same order.
    void SetUp() override {
        MainThreadFixture::SetUp();
        load(60);
        view_->setHeaderHeight(kHeader);
    }

    // A page of `paragraphs` paragraphs, loaded and laid out.
    void load(int paragraphs) {
        std::string html = "<html><body>";
        for (int i = 0; i < paragraphs; ++i)
            html += "<p>Сообщение трансляции номер " + std::to_string(i) + ".</p>";
        html += "</body></html>";
        view_->loadHTMLString(html, std::nullopt);
        // Pumps the main loop until the page has finished loading, so the content is laid out
        // before any drag.
        ASSERT_TRUE(testing::pump([&] { return !view_->isLoading(); }));
    }

    platform::ui::ScrollView& scroll() { return *view_->scrollView(); }
    float offset() { return scroll().contentOffset().y; }

    // A drag from where the page is to `y`, let go without speed; the settling animation ends.
    void dragTo(float y) {
        scroll().simulateScrollTo(Point{0, y});
        // 0.3 s covers the settling move, which is also how long the inset waits before following
        // it.
        advance(0.3);
        advance(0.5);  // a bounce back, when there was one
    }
    // Collapses from the top with a drag to the header's full height (41, past half) and checks
    // that the page rests at the header's bottom; a failed ASSERT here ends only this helper.
    void collapse() {
        dragTo(kHeader);
        ASSERT_TRUE(view_->headerCollapsed());
        ASSERT_EQ(offset(), kHeader);
    }

    std::shared_ptr<LiveWebView> view_ =
        std::make_shared<LiveWebView>(Rect(0, 0, 320, kVisibleHeight));
};

TEST_F(LiveWebViewTest, FromTheTopADragPastHalfTheHeaderCollapsesIt) {
    struct Case {
        float dragTo;
        bool collapsed;
        float restsAt;
    } cases[] = {
        {21, true, kHeader},   // just past half
        {300, true, kHeader},  // wherever the drag ended: the header's bottom
        {20, false, 0},        // exactly half: the state stays, the page snaps back to the top
        {5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragTo);
        // Each case starts from a fresh, expanded view, because the collapsed state would
        // otherwise carry over from the previous case.
        view_ = std::make_shared<LiveWebView>(Rect(0, 0, 320, kVisibleHeight));
        load(60);
        view_->setHeaderHeight(kHeader);
        dragTo(c.dragTo);
        EXPECT_EQ(view_->headerCollapsed(), c.collapsed);
        EXPECT_EQ(offset(), c.restsAt);
        // Collapsed, the top inset is minus the header height; expanded, all insets are zero.
        EXPECT_EQ(scroll().contentInset(),
                  (EdgeInsets{c.collapsed ? -static_cast<float>(kHeader) : 0, 0, 0, 0}));
        EXPECT_TRUE(scroll().showsVerticalScrollIndicator());
        EXPECT_FALSE(view_->shouldPerformAnimation());
    }
}

TEST_F(LiveWebViewTest, TheInsetFollowsOnlyOnceTheMoveHasRun) {
    // Dragging to 30 (past half of 41) moves the offset to 41 at once, while the new inset waits
    // in changedInsets/changedOffset until the 0.3 s move has run.
    scroll().simulateScrollTo(Point{0, 30});
    EXPECT_EQ(offset(), kHeader) << "the page is at the header's bottom at once";
    EXPECT_EQ(scroll().contentInset().top, 0);
    EXPECT_EQ(view_->changedInsets(), (EdgeInsets{-kHeader, 0, 0, 0}));
    EXPECT_EQ(view_->changedOffset(), (Point{0, kHeader}));
    advance(0.3);
    EXPECT_EQ(scroll().contentInset().top, -kHeader);
}

TEST_F(LiveWebViewTest, WhileCollapsedPullingHalfTheHeaderBackExpandsIt) {
    struct Case {
        float dragTo;
        bool collapsed;
        float restsAt;
    } cases[] = {
        {19, false, 0},       // more than half of the header back in view
        {20, true, kHeader},  // exactly half: snaps back to the header's bottom
        {35, true, kHeader},
        {200, true, 200},  // in the messages: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragTo);
        // collapse() restarts from the top each time; each case that stays collapsed is then
        // dragged to 0, which is below half and expands the view again.
        collapse();
        dragTo(c.dragTo);
        EXPECT_EQ(view_->headerCollapsed(), c.collapsed);
        EXPECT_EQ(offset(), c.restsAt);
        EXPECT_EQ(scroll().contentInset().top, c.collapsed ? -kHeader : 0);
        if (!c.collapsed) continue;
        dragTo(0);  // back to the top for the next case
    }
}

TEST_F(LiveWebViewTest, AHeaderOfTwoCollapsesAfterMoreThanOnePoint) {
    // With a header of 2, half is 1, so a drag to 1 is not past half and snaps back, while a drag
    // to 2 is.
    view_->setHeaderHeight(2);
    dragTo(1);
    EXPECT_FALSE(view_->headerCollapsed());
    EXPECT_EQ(offset(), 0);
    dragTo(2);
    EXPECT_TRUE(view_->headerCollapsed());
    EXPECT_EQ(offset(), 2);
}

TEST_F(LiveWebViewTest, APageTooShortToScrollPastItsHeaderNeverCollapses) {
    // 60 paragraphs must give more than 100 points beyond the visible height, so the drag to 60
    // below stays inside the content.
    const float content = scroll().contentSize().height;
    ASSERT_GT(content, kVisibleHeight + 100);
    // Content minus header exactly the visible height: too short.
    view_->setHeaderHeight(static_cast<int>(std::ceil(content - kVisibleHeight)));
    // A plain begin/drag/end with no clock advance: the checks show the view changed nothing on
    // release.
    scroll().simulateBeginDragging();
    scroll().simulateDragTo(Point{0, 60});
    scroll().simulateEndDragging();
    EXPECT_FALSE(view_->headerCollapsed());
    EXPECT_FALSE(view_->shouldPerformAnimation());
    EXPECT_TRUE(scroll().showsVerticalScrollIndicator()) << "the indicator is never hidden";
    EXPECT_EQ(offset(), 60) << "no snap";

    // One point more of page and it collapses.
    view_->setHeaderHeight(static_cast<int>(std::ceil(content - kVisibleHeight)) - 1);
    dragTo(content - kVisibleHeight);
    EXPECT_TRUE(view_->headerCollapsed());
}

TEST_F(LiveWebViewTest, AFlickSettlesWhenItsDecelerationBegins) {
    // A fast drag from 30 to 800: as soon as deceleration begins, the view stops it and settles at
    // the header's bottom before any clock advance, while the inset still follows only after 0.3
    // s.
    scroll().simulateDrag(Point{0, 30}, Point{0, 800});
    EXPECT_TRUE(view_->headerCollapsed());
    EXPECT_EQ(offset(), kHeader) << "the deceleration was stopped and the page settled";
    EXPECT_FALSE(scroll().isDecelerating());
    advance(0.3);
    EXPECT_EQ(scroll().contentInset().top, -kHeader);
}

TEST_F(LiveWebViewTest, KillScrollStopsADecelerationWhereItIs) {
    collapse();
    // Already collapsed, a flick starting at 100 lies in the messages, so the view lets it
    // decelerate; killScroll must then halt it without moving the offset.
    scroll().simulateDrag(Point{0, 100}, Point{0, 400});
    ASSERT_TRUE(scroll().isDecelerating());
    const float at = offset();
    view_->killScroll();
    EXPECT_FALSE(scroll().isDecelerating());
    EXPECT_EQ(offset(), at);
}

TEST_F(LiveWebViewTest, TheStateStaysThroughAReload) {
    collapse();
    // Lets the inset apply before reloading with a longer page, so the checks show the reload
    // keeps both the flag and the inset.
    advance(0.3);
    load(80);
    EXPECT_TRUE(view_->headerCollapsed());
    EXPECT_EQ(scroll().contentInset().top, -kHeader);
}

}  // namespace
}  // namespace kalvani
