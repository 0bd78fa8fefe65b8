/*
 * Checks that a pan recognizer on a view inside a window reports its state, translation, velocity
 * and location through its action, driven by synthetic touches from a touch driver. The fixture's
 * action saves a Report at each callback, so every test compares the whole callback sequence
 * against an expected list. Translation and location are read in the pan's own view, whose origin
 * sits at (20, 40) in the window. A nested scroll view shows how a drag is shared between the pan
 * and a scroller along the scroller's axis.
 */
#include "platform/ui/pan_gesture_recognizer.h"

#include <gtest/gtest.h>

#include "platform/ui/scroll_view.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using State = GestureRecognizerState;

// One snapshot per action call; the defaulted equality lets a whole vector of them be compared at
// once.
struct Report {
    State state;
    Point translation;
    Point velocity;
    Point location;
    friend bool operator==(const Report&, const Report&) = default;
};

class PanGestureRecognizerTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        view = std::make_shared<View>(Rect(20, 40, 300, 400));
        window->addSubview(view);
        pan = std::make_shared<PanGestureRecognizer>();
        // Runs on every state change of the pan, so the reports vector holds one entry per
        // callback in delivery order.
        pan->addAction([this](GestureRecognizer& r) {
            auto& p = static_cast<PanGestureRecognizer&>(r);
            reports.push_back({p.state(), p.translationInView(view.get()),
                               p.velocityInView(view.get()), p.locationInView(view.get())});
        });
        view->addGestureRecognizer(pan);
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<View> view;
    std::shared_ptr<PanGestureRecognizer> pan;
    std::vector<Report> reports;
};

TEST_F(PanGestureRecognizerTest, BeganChangedEndedWithTranslationAndVelocity) {
    TouchDriver driver(window);
    // Each step pairs a window point with the velocity the driver reports for it; the pan begins
    // at the first movement.
    driver.pan(Point{100, 100}, {{Point{110, 100}, Point{300, 0}},
                                 {Point{150, 105}, Point{900, 50}},
                                 {Point{200, 110}, Point{1200, 20}}});
    // Locations are window points minus the view's origin, so (110, 100) becomes (90, 60).
    // Translation is measured from the first touch: (110 - 100, 100 - 100) = (10, 0). The Ended
    // entry repeats the values of the last movement.
    EXPECT_EQ(reports, (std::vector<Report>{
                           {State::Began, Point{10, 0}, Point{300, 0}, Point{90, 60}},
                           {State::Changed, Point{50, 5}, Point{900, 50}, Point{130, 65}},
                           {State::Changed, Point{100, 10}, Point{1200, 20}, Point{180, 70}},
                           {State::Ended, Point{100, 10}, Point{1200, 20}, Point{180, 70}},
                       }));
}

TEST_F(PanGestureRecognizerTest, SetTranslationRebasesTheCount) {
    pan->addAction([this](GestureRecognizer&) {
        // Resets the count at the Began point (120, 100), so the next move to (130, 90) reads (10,
        // -10) rather than (30, -10).
        if (pan->state() == State::Began) pan->setTranslation(Point{0, 0}, view.get());
    });
    TouchDriver driver(window);
    driver.pan(Point{100, 100}, {{Point{120, 100}, Point{}}, {Point{130, 90}, Point{}}});
    // Began, one Changed, and Ended.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].translation, (Point{10, -10}));
}

TEST_F(PanGestureRecognizerTest, CancelledAndStillTouchesEndWithoutAStrayEnd) {
    TouchDriver driver(window);
    driver.panCancelled(Point{100, 100}, {{Point{120, 100}, Point{}}});
    // Began, then Cancelled, with no Ended after it.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().state, State::Cancelled);

    reports.clear();
    driver.tap(Point{100, 100});  // no movement: never begins
    EXPECT_TRUE(reports.empty());
}

TEST_F(PanGestureRecognizerTest, ADragAlongTheAxisOfAScrollViewInsideIsTheScrollViewsOwn) {
    // A scroll view inside the pan's view that scrolls up and down only.
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 300, 400));
    // The content is three times the frame's height, so the scroller can move vertically but has
    // no horizontal room.
    scroll->setContentSize(Size{300, 1200});
    view->addSubview(scroll);
    TouchDriver driver(window);

    // A mostly vertical drag of 100 points upward is taken by the scroller, which moves its
    // content by 100, and the pan never fires.
    driver.pan(Point{100, 300}, {{Point{102, 280}, Point{0, -300}}, {Point{104, 200}, Point{}}});
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(scroll->contentOffset().y, 100);

    // A mostly horizontal drag from the same spot is not the scroller's, so the pan begins.
    driver.pan(Point{100, 300}, {{Point{80, 302}, Point{-300, 0}}, {Point{40, 304}, Point{}}});
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().state, State::Began);

    // A scroll view that cannot move the content leaves every drag to the pan.
    reports.clear();
    // With scrolling turned off, the same vertical drag now reaches the pan.
    scroll->setScrollEnabled(false);
    driver.pan(Point{100, 300}, {{Point{102, 280}, Point{0, -300}}});
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().state, State::Began);
}

}  // namespace
}  // namespace platform::ui
