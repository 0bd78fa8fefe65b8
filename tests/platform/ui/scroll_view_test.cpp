/*
 * Exercises the scroll view through its delegate. A recording delegate writes each callback with
 * the content offset and the drag and deceleration flags of that moment, so tests can compare
 * exact call orders. The fixture puts a 320×480 scroll view with 2000-point-tall content in an
 * equal window, which makes 1520 the largest vertical offset. Drags come either from touches
 * through TouchDriver or from the view's simulate calls, and one test checks that both give the
 * same calls. Timed ends, for deceleration and animation, arrive only when advance moves the
 * manual clock.
 */
#include "platform/ui/scroll_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

// Formats a point as "x,y" with %g, so whole numbers print without decimals (Point{0, -20} gives
// "0,-20"); every expected call string uses this form.
std::string pointText(Point p) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g,%g", static_cast<double>(p.x),
                  static_cast<double>(p.y));
    return buffer;
}

// Writes down every delegate call with the offset and the flags at that moment.
class RecordingDelegate : public ScrollViewDelegate {
  public:
    // The offset is the one after the move, so a jump straight to a resting offset shows as a
    // single line rather than a series of steps.
    void scrollViewDidScroll(ScrollView& s) override {
        add("scroll " + pointText(s.contentOffset()) + flags(s));
    }
    void scrollViewWillBeginDragging(ScrollView& s) override {
        add("willBeginDragging" + flags(s));
    }
    void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
        add(std::string("didEndDragging ") + (decelerate ? "decelerate" : "stop") + flags(s));
        // The hook runs after the line is logged, so anything it does, such as changing an inset
        // or starting an animated offset, appears after didEndDragging in the log.
        if (onEndDragging) onEndDragging(s);
    }
    void scrollViewWillBeginDecelerating(ScrollView& s) override {
        add("willBeginDecelerating" + flags(s));
        // The hook runs while the view already reports decelerating but before it moves to its
        // resting offset; SettingTheOffsetStopsADeceleration relies on that order.
        if (onBeginDecelerating) onBeginDecelerating(s);
    }
    void scrollViewDidEndDecelerating(ScrollView& s) override {
        add("didEndDecelerating " + pointText(s.contentOffset()));
    }
    void scrollViewDidEndScrollingAnimation(ScrollView& s) override {
        add("didEndScrollingAnimation " + pointText(s.contentOffset()));
    }
    // The view asks this before a status-bar scroll; answering false makes
    // scrollToTopFromStatusBar return false and leave the offset where it is.
    bool scrollViewShouldScrollToTop(ScrollView&) override { return allowScrollToTop; }
    void scrollViewDidScrollToTop(ScrollView& s) override {
        add("didScrollToTop " + pointText(s.contentOffset()));
    }
    // An empty pointer means there is no view to zoom, and setZoomScale then leaves the scale at
    // 1.
    ViewPtr viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
    void scrollViewDidZoom(ScrollView& s) override {
        add("didZoom " + std::to_string(s.zoomScale()));
    }

    // Every callback in arrival order; tests clear it so they can look at one step at a time.
    std::vector<std::string> calls;
    std::function<void(ScrollView&)> onEndDragging;
    std::function<void(ScrollView&)> onBeginDecelerating;
    bool allowScrollToTop = true;
    ViewPtr zoomView;

  private:
    // Shows whether the view considered itself dragging or decelerating at the time of the call;
    // an empty result means neither.
    static std::string flags(const ScrollView& s) {
        std::string text;
        if (s.isDragging()) text += " [drag]";
        if (s.isDecelerating()) text += " [decel]";
        return text;
    }
    void add(std::string call) { calls.push_back(std::move(call)); }
};

using Calls = std::vector<std::string>;

// Each test gets a fresh window and scroll view. The delegate's member initializer runs before
// SetUp, so makeScroll can hand the same delegate to every view it builds, including a second
// view, which then writes into the same log.
class ScrollViewTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        scroll = makeScroll();
        window->addSubview(scroll);
    }

    // With a frame height of 480 and a content height of 2000, the vertical range is 0 to 2000 −
    // 480 = 1520; the content width equals the frame width, so nothing scrolls sideways.
    std::shared_ptr<ScrollView> makeScroll() {
        auto view = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
        view->setContentSize(Size{320, 2000});
        view->setDelegate(delegate);
        return view;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ScrollView> scroll;
};

// The child at y 300 shows at window y 300 − 250 = 50, because the offset moves the bounds origin
// rather than the child's frame.
TEST_F(ScrollViewTest, BoundsOriginIsTheContentOffset) {
    auto child = std::make_shared<View>(Rect(0, 300, 320, 50));
    scroll->addSubview(child);
    scroll->setContentOffset(Point{0, 250});
    EXPECT_EQ(scroll->bounds().origin, (Point{0, 250}));
    EXPECT_EQ(child->convertPointToView(Point{}, nullptr), (Point{0, 50}));
    EXPECT_EQ(delegate->calls, (Calls{"scroll 0,250"}));
    EXPECT_TRUE(scroll->needsLayout());

    // Setting the same offset again is no scroll.
    scroll->setContentOffset(Point{0, 250});
    EXPECT_EQ(delegate->calls.size(), 1u);
    // Clipping is on without ever being set.
    EXPECT_TRUE(scroll->clipsToBounds());
}

// Insets widen the range: a top inset of 60 lowers the minimum to −60, and a bottom inset of 20
// raises the maximum to 2000 + 20 − 480 = 1540.
TEST_F(ScrollViewTest, LimitsFollowContentSizeAndInsets) {
    scroll->setContentInset(EdgeInsets{60, 0, 20, 0});
    EXPECT_EQ(scroll->minimumContentOffset(), (Point{0, -60}));
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, 2000 + 20 - 480}));
    EXPECT_TRUE(scroll->scrollsVertically());
    EXPECT_FALSE(scroll->scrollsHorizontally());

    // Short content never has a maximum below the minimum.
    scroll->setContentSize(Size{320, 100});
    // With 100 points of content, 100 + 20 − 480 = −360 would lie below the minimum, so the
    // maximum is held at −60 and there is no range to scroll.
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, -60}));
    EXPECT_FALSE(scroll->scrollsVertically());
    // alwaysBounceVertical makes a view with no range scroll anyway, but only while bounces is on.
    scroll->setAlwaysBounceVertical(true);
    EXPECT_TRUE(scroll->scrollsVertically());
    scroll->setBounces(false);
    EXPECT_FALSE(scroll->scrollsVertically());
}

// The finger starts at window y 400 and moves to 380, then to 300; each step up raises the offset
// by the same amount, to 20 and then 100. A zero velocity at the lift ends the drag with "stop"
// and no deceleration.
TEST_F(ScrollViewTest, FingerDragWithoutVelocityStopsWhereReleased) {
    TouchDriver driver(window);
    driver.pan(Point{160, 400}, {{Point{160, 380}, Point{}}, {Point{160, 300}, Point{}}});
    EXPECT_EQ(delegate->calls, (Calls{"willBeginDragging [drag]", "scroll 0,20 [drag]",
                                      "scroll 0,100 [drag]", "didEndDragging stop"}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isTracking());
    // Five seconds pass with no further call, so no timed call was pending.
    advance(5);
    EXPECT_EQ(delegate->calls.size(), 4u);
}

TEST_F(ScrollViewTest, FingerFlickDeceleratesAndEndsOnTheClock) {
    TouchDriver driver(window);
    // The finger moves up at 400 points per second: the content carries on 200 points.
    driver.pan(Point{160, 400}, {{Point{160, 300}, Point{0, -400}}});
    // The deceleration jumps the offset straight to its resting value, 100 + 200 = 300, as soon as
    // it starts; the clock only decides when didEndDecelerating arrives.
    EXPECT_EQ(delegate->calls,
              (Calls{"willBeginDragging [drag]", "scroll 0,100 [drag]", "didEndDragging decelerate",
                     "willBeginDecelerating [decel]", "scroll 0,300 [decel]"}));
    EXPECT_TRUE(scroll->isDecelerating());

    // Just before the duration no end call has come; the last hundredth of a second delivers it.
    advance(kScrollDecelerationDuration - 0.01);
    EXPECT_EQ(delegate->calls.size(), 5u);
    advance(0.01);
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating 0,300");
    EXPECT_FALSE(scroll->isDecelerating());
}

// Both halves start from the same offset and run the clock for one second afterwards, so any
// deceleration or bounce has finished before the two logs are compared.
TEST_F(ScrollViewTest, SimulatedDragsMatchFingerDrags) {
    struct Case {
        const char* name;
        float startOffset;
        float fingerTravel;    // finger moves up by this much (content offset grows)
        float fingerVelocity;  // window y velocity at release
    };
    // A finger moving up has a negative window y velocity while the content offset grows, so the
    // simulated release passes −fingerVelocity. A negative travel pulls the content down, past the
    // top or back toward it.
    const Case cases[] = {
        {"still release", 0, 150, 0},
        {"flick", 0, 150, -600},
        {"flick past the end", 1400, 100, -2000},
        {"pull past the top", 0, -90, 0},
        {"flick back down", 800, -100, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fingerDelegate = std::make_shared<RecordingDelegate>();
        auto simulatedDelegate = std::make_shared<RecordingDelegate>();

        // This reset is logged to whichever delegate the view had before, not to either of the
        // logs being compared.
        scroll->setContentOffset(Point{0, c.startOffset});
        scroll->setDelegate(fingerDelegate);
        TouchDriver driver(window);
        driver.pan(Point{160, 240},
                   {{Point{160, 240 - c.fingerTravel / 2}, Point{0, c.fingerVelocity}},
                    {Point{160, 240 - c.fingerTravel}, Point{0, c.fingerVelocity}}});
        advance(1);

        // Removing the delegate keeps the reset offset out of both logs.
        scroll->setDelegate({});
        scroll->setContentOffset(Point{0, c.startOffset});
        scroll->setDelegate(simulatedDelegate);
        scroll->simulateBeginDragging();
        scroll->simulateDragTo(Point{0, c.startOffset + c.fingerTravel / 2});
        scroll->simulateDragTo(Point{0, c.startOffset + c.fingerTravel});
        // The simulated velocity is in content-offset terms, the opposite sign of the finger's.
        scroll->simulateEndDragging(Point{0, -c.fingerVelocity});
        advance(1);

        EXPECT_EQ(fingerDelegate->calls, simulatedDelegate->calls);
        EXPECT_FALSE(fingerDelegate->calls.empty());
        // Removed so that the next case's reset is not recorded in this case's log.
        scroll->setDelegate({});
    }
}

// In the carried cases the offset moves half the velocity beyond the release: 100 + 300 / 2 = 250,
// and 1450 + 1000 / 2 = 1950 stops at the 1520 maximum. A pull past either end returns to that end
// and counts as a deceleration. A sideways drag on this vertical-only view leaves the offset alone
// and does not decelerate.
TEST_F(ScrollViewTest, RestingOffsetsAfterRelease) {
    struct Case {
        const char* name;
        Point start;
        Point delta;
        Point velocity;  // of the content offset
        Point rest;
        bool decelerates;
    };
    const Case cases[] = {
        {"inside, no velocity", {0, 0}, {0, 100}, {}, {0, 100}, false},
        {"velocity carries on", {0, 0}, {0, 100}, {0, 300}, {0, 250}, true},
        {"carried past the end stops at the end", {0, 1400}, {0, 50}, {0, 1000}, {0, 1520}, true},
        {"pulled past the top bounces back", {0, 0}, {0, -80}, {}, {0, 0}, true},
        {"pulled past the end bounces back", {0, 1520}, {0, 40}, {}, {0, 1520}, true},
        {"sideways does not move a vertical view", {0, 0}, {50, 0}, {400, 0}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset(c.start);
        // The setter's own scroll line is dropped, so the log starts at the drag.
        delegate->calls.clear();
        scroll->simulateDrag(c.delta, c.velocity);
        EXPECT_EQ(scroll->contentOffset(), c.rest);
        // Even a drag that moves nothing sends the begin and end calls.
        ASSERT_GE(delegate->calls.size(), 2u);
        EXPECT_EQ(delegate->calls.front(), "willBeginDragging [drag]");
        bool decelerated = false;
        for (const auto& call : delegate->calls)
            decelerated = decelerated || call == "willBeginDecelerating [decel]";
        EXPECT_EQ(decelerated, c.decelerates);
        // Delivers any pending end calls before the next case begins.
        advance(1);
    }
}

// Without bounces, a drag toward −100 is held at 0, and since the offset never changes no scroll
// line is sent; at the far end the offset is held at 1520.
TEST_F(ScrollViewTest, WithoutBouncesADragStopsAtTheEdges) {
    scroll->setBounces(false);
    scroll->simulateScrollTo(Point{0, -100});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(delegate->calls, (Calls{"willBeginDragging [drag]", "didEndDragging stop"}));
    scroll->simulateScrollTo(Point{0, 5000});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1520}));
}

// Five pages of 320 points give page offsets from 0 to 1280. A slow release moves on only past
// half a page (200 is more than 160, while 100 returns). Any flick moves exactly one page in its
// direction, however hard, and neither end page goes further. Every case, even a return, ends with
// didEndDecelerating at the page offset.
TEST_F(ScrollViewTest, PagingSnapsToPageMultiplesAtMostOnePageAway) {
    scroll->setContentSize(Size{320 * 5, 480});
    scroll->setPagingEnabled(true);
    struct Case {
        const char* name;
        float start;
        float delta;
        float velocity;
        float rest;
    };
    const Case cases[] = {
        {"short drag returns", 0, 100, 0, 0},
        {"past half moves on", 0, 200, 0, 320},
        {"flick moves on", 0, 100, 500, 320},
        {"hard flick moves one page only", 0, 100, 8000, 320},
        {"flick back", 640, -100, -500, 320},
        {"last page stays", 1280, 100, 800, 1280},
        {"first page stays", 0, -100, -800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset(Point{c.start, 0});
        delegate->calls.clear();
        scroll->simulateDrag(Point{c.delta, 0}, Point{c.velocity, 0});
        EXPECT_EQ(scroll->contentOffset(), (Point{c.rest, 0}));
        advance(1);
        EXPECT_EQ(delegate->calls.back(), "didEndDecelerating " + pointText(Point{c.rest, 0}));
    }
}

// An animated setter moves the offset at once and sends its scroll line then; only the end call
// waits for kScrollAnimationDuration.
TEST_F(ScrollViewTest, AnimatedOffsetEndsAfterItsDuration) {
    scroll->setContentOffset(Point{0, 300}, true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
    EXPECT_TRUE(scroll->isScrollAnimating());
    EXPECT_EQ(delegate->calls, (Calls{"scroll 0,300"}));
    advance(kScrollAnimationDuration - 0.01);
    EXPECT_EQ(delegate->calls.size(), 1u);
    advance(0.01);
    EXPECT_EQ(delegate->calls.back(), "didEndScrollingAnimation 0,300");
    EXPECT_FALSE(scroll->isScrollAnimating());

    // An animation to where the content already is sends nothing.
    delegate->calls.clear();
    scroll->setContentOffset(Point{0, 300}, true);
    advance(1);
    EXPECT_TRUE(delegate->calls.empty());

    // A setter, or a new animation, replaces a running one: only the last one ends.
    scroll->setContentOffset(Point{0, 0}, true);
    scroll->setContentOffset(Point{0, 100}, true);
    advance(1);
    EXPECT_EQ(delegate->calls,
              (Calls{"scroll 0,0", "scroll 0,100", "didEndScrollingAnimation 0,100"}));
    delegate->calls.clear();
    scroll->setContentOffset(Point{0, 200}, true);
    scroll->setContentOffset(Point{0, 250});
    advance(1);
    EXPECT_EQ(delegate->calls, (Calls{"scroll 0,200", "scroll 0,250"}));
}

TEST_F(ScrollViewTest, SettingTheOffsetStopsADeceleration) {
    // The way a screen stops a scroll: set the offset one point off and back.
    delegate->onBeginDecelerating = [](ScrollView& s) {
        Point offset = s.contentOffset();
        s.setContentOffset(Point{offset.x, offset.y - 1});
        s.setContentOffset(offset);
    };
    // A drag of 100 with velocity 400 would rest at 300, but the hook runs before that move. Its
    // two setters leave the offset at 100, their lines carry no [decel] flag, and no
    // didEndDecelerating follows.
    scroll->simulateDrag(Point{0, 100}, Point{0, 400});
    advance(1);
    EXPECT_EQ(delegate->calls,
              (Calls{"willBeginDragging [drag]", "scroll 0,100 [drag]", "didEndDragging decelerate",
                     "willBeginDecelerating [decel]", "scroll 0,99", "scroll 0,100"}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
    EXPECT_FALSE(scroll->isDecelerating());

    // A deceleration already under way stops too, without its end call.
    delegate->onBeginDecelerating = nullptr;
    delegate->calls.clear();
    scroll->simulateDrag(Point{0, 100}, Point{0, 400});
    // By this point the deceleration has already moved the offset to its resting value and is only
    // waiting on the clock.
    EXPECT_TRUE(scroll->isDecelerating());
    scroll->setContentOffset(Point{0, 10});
    advance(1);
    EXPECT_EQ(delegate->calls.back(), "scroll 0,10");
}

TEST_F(ScrollViewTest, InsetsSetOnReleaseDecideWhereTheContentRests) {
    // As a pull-to-refresh header does: a top inset set while the drag ends keeps the pulled
    // content partly in view.
    delegate->onEndDragging = [](ScrollView& s) { s.setContentInset(EdgeInsets{60, 0, 0, 0}); };
    // The hook runs before the resting offset is chosen, so the new top inset makes −60 the
    // minimum, and the content pulled to −90 rests there instead of at 0.
    scroll->simulateScrollTo(Point{0, -90});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -60}));

    // A delegate that sets the offset on release takes over: no deceleration.
    delegate->calls.clear();
    delegate->onEndDragging = [](ScrollView& s) { s.setContentOffset(Point{0, 500}, true); };
    // Starting from −60, the 100-point drag reaches 40. The velocity still reports decelerate, but
    // the animated setter in the hook replaces the deceleration, so only the animation's end
    // arrives.
    scroll->simulateDrag(Point{0, 100}, Point{0, 1000});
    advance(1);
    EXPECT_EQ(delegate->calls,
              (Calls{"willBeginDragging [drag]", "scroll 0,40 [drag]", "didEndDragging decelerate",
                     "scroll 0,500", "didEndScrollingAnimation 0,500"}));
}

TEST_F(ScrollViewTest, TouchesThatMakeNoDrag) {
    TouchDriver driver(window);
    // A tap has no movement, so no drag begins.
    driver.tap(Point{100, 100});
    EXPECT_TRUE(delegate->calls.empty());

    // A touch down stops a deceleration; the lift without a move makes no drag.
    scroll->simulateDrag(Point{0, 100}, Point{0, 400});
    delegate->calls.clear();
    // The drag above came to rest at 100 + 400 / 2 = 300; this tap stops that deceleration, and
    // its end call never arrives.
    driver.tap(Point{100, 100});
    advance(1);
    EXPECT_TRUE(delegate->calls.empty());

    // A cancelled touch ends the drag as a release without velocity.
    driver.panCancelled(Point{100, 300}, {{Point{100, 200}, Point{0, -5000}}});
    // The offset was left at 300, so the 100-point move makes 400; the −5000 velocity is ignored
    // and no deceleration starts.
    EXPECT_EQ(delegate->calls,
              (Calls{"willBeginDragging [drag]", "scroll 0,400 [drag]", "didEndDragging stop"}));

    // Scrolling off: touches are not taken, drivers do nothing.
    delegate->calls.clear();
    scroll->setScrollEnabled(false);
    driver.pan(Point{100, 300}, {{Point{100, 200}, Point{}}});
    scroll->simulateDrag(Point{0, 50});
    EXPECT_TRUE(delegate->calls.empty());
}

// A subview that answers true in its touch handlers keeps the touch. A pan beginning inside its
// top 100 points moves nothing, while the same pan starting at y 150, outside it, scrolls by 40.
TEST_F(ScrollViewTest, AControlInsideKeepsItsTouches) {
    class Grabber : public View {
      public:
        using View::View;
        bool touchesBegan(const TouchList&) override { return true; }
        bool touchesMoved(const TouchList&) override { return true; }
        bool touchesEnded(const TouchList&) override { return true; }
    };
    scroll->addSubview(std::make_shared<Grabber>(Rect(0, 0, 320, 100)));
    TouchDriver driver(window);
    driver.pan(Point{100, 50}, {{Point{100, 10}, Point{}}});
    EXPECT_TRUE(delegate->calls.empty());
    driver.pan(Point{100, 150}, {{Point{100, 110}, Point{}}});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 40}));
}

// With a 20-point top inset the top is −20. statusBarTapped returns the view it scrolled; the
// offset moves at once, and didScrollToTop comes once the animation has run.
TEST_F(ScrollViewTest, StatusBarTapScrollsTheOneScrollsToTopView) {
    scroll->setContentInset(EdgeInsets{20, 0, 0, 0});
    scroll->setContentOffset(Point{0, 700});
    delegate->calls.clear();
    EXPECT_EQ(ScrollView::statusBarTapped(*window), scroll);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -20}));
    advance(kScrollAnimationDuration);
    EXPECT_EQ(delegate->calls, (Calls{"scroll 0,-20", "didScrollToTop 0,-20"}));

    // Two candidates: nothing scrolls. Turning one flag off leaves one.
    auto other = makeScroll();
    window->addSubview(other);
    scroll->setContentOffset(Point{0, 700});
    // Two views with scrollsToTop on make the tap ambiguous, so it returns nullptr and the offset
    // stays at 700.
    EXPECT_EQ(ScrollView::statusBarTapped(*window), nullptr);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 700}));
    other->setScrollsToTop(false);
    EXPECT_EQ(ScrollView::statusBarTapped(*window), scroll);

    // The delegate may refuse.
    scroll->setContentOffset(Point{0, 700});
    delegate->allowScrollToTop = false;
    EXPECT_FALSE(scroll->scrollToTopFromStatusBar());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 700}));
}

// The zoom view is the delegate's answer. The scale is clamped to the range 0.5 to 3, and the
// content size becomes the zoom view's 300×200 times the scale, replacing the 2000-point height.
TEST_F(ScrollViewTest, ZoomScaleIsClampedAndScalesTheContent) {
    scroll->setZoomScale(2);  // no zooming view: nothing
    EXPECT_EQ(scroll->zoomScale(), 1);

    delegate->zoomView = std::make_shared<View>(Rect(0, 0, 300, 200));
    scroll->addSubview(delegate->zoomView);
    scroll->setMinimumZoomScale(0.5f);
    scroll->setMaximumZoomScale(3);
    scroll->setZoomScale(4);
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(scroll->contentSize(), (Size{900, 600}));
    EXPECT_EQ(delegate->zoomView->transform(), AffineTransform::scale(3, 3));
    scroll->setZoomScale(0.1f);
    EXPECT_EQ(scroll->zoomScale(), 0.5f);
    // didZoom reports the clamped scale, not the requested 0.1.
    EXPECT_EQ(delegate->calls.back(), "didZoom " + std::to_string(0.5f));
}

// The view shows 480 points. A rect at 500–600 needs 600 − 480 = 120. One already between 120 and
// 600 causes no move. One above the top aligns its top, giving 50. One ending at 2090 would need
// 1610 and is held at 1520. The animated call still moves the offset at once.
TEST_F(ScrollViewTest, ScrollRectToVisibleMovesJustEnough) {
    scroll->scrollRectToVisible(Rect(0, 500, 320, 100), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 120}));
    scroll->scrollRectToVisible(Rect(0, 200, 320, 100), false);  // in view already
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 120}));
    scroll->scrollRectToVisible(Rect(0, 50, 320, 10), true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 50}));
    scroll->scrollRectToVisible(Rect(0, 1990, 320, 100), false);  // past the end: clamped
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1520}));
}

}  // namespace
}  // namespace platform::ui
