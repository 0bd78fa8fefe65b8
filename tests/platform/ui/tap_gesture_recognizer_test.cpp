/*
 * Tests tap recognition driven by synthetic touches. Each test builds a window holding one
 * full-size view and attaches tap recognizers to it. Each recognizer appends its name to a shared
 * log when it fires. Touches are sent through a TouchDriver bound to that window. The log's
 * contents and order show which recognizers fired; the cases cover the tap count, a single tap
 * waiting for a double tap to fail, tolerance for movement and the number of fingers.
 */
#include "platform/ui/tap_gesture_recognizer.h"

#include <gtest/gtest.h>

#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class TapGestureRecognizerTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        view = std::make_shared<View>(Rect(0, 0, 320, 480));
        window->addSubview(view);
    }

    // Creates a recognizer that needs taps taps, gives it an action that appends name to log, and
    // attaches it to the full-size view. The action captures log by reference, so log must outlive
    // every gesture driven in the test.
    std::shared_ptr<TapGestureRecognizer> tap(int taps, std::vector<std::string>& log,
                                              std::string name) {
        auto recognizer = std::make_shared<TapGestureRecognizer>();
        recognizer->setNumberOfTapsRequired(taps);
        recognizer->addAction([&log, name](GestureRecognizer&) { log.push_back(name); });
        view->addGestureRecognizer(recognizer);
        return recognizer;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<View> view;
};

TEST_F(TapGestureRecognizerTest, SingleTapRecognizesWhereTheFingerLifted) {
    std::vector<std::string> log;
    auto single = tap(1, log, "single");
    Point where;
    // This second action on the same recognizer reads the location while the action runs, before
    // the recognizer has reset to Possible.
    single->addAction([&](GestureRecognizer& r) { where = r.locationInView(view.get()); });
    TouchDriver driver(window);
    driver.tap(Point{100, 150});
    EXPECT_EQ(log, std::vector<std::string>{"single"});
    EXPECT_EQ(where, (Point{100, 150}));
    EXPECT_EQ(single->state(), GestureRecognizerState::Possible);  // reset for the next gesture
}

TEST_F(TapGestureRecognizerTest, DoubleTapNeedsTwoTapsInOneGesture) {
    std::vector<std::string> log;
    tap(2, log, "double");
    TouchDriver driver(window);
    driver.tap(Point{100, 100});
    driver.tap(Point{100, 100});  // two separate gestures are not a double tap
    EXPECT_TRUE(log.empty());
    // doubleTap delivers both taps within one gesture, so the recognizer can count to two.
    driver.doubleTap(Point{100, 100});
    EXPECT_EQ(log, std::vector<std::string>{"double"});
}

TEST_F(TapGestureRecognizerTest, SingleThatRequiresDoubleToFailWaitsForIt) {
    std::vector<std::string> log;
    auto single = tap(1, log, "single");
    auto twice = tap(2, log, "double");
    // The single tap now waits for the double-tap recognizer to fail. During a double tap the
    // single tap never fires; after a lone tap it fires once the double tap gives up.
    single->requireGestureRecognizerToFail(twice);
    TouchDriver driver(window);
    driver.doubleTap(Point{100, 100});
    EXPECT_EQ(log, std::vector<std::string>{"double"});
    log.clear();
    driver.tap(Point{100, 100});
    EXPECT_EQ(log, std::vector<std::string>{"single"});
}

TEST_F(TapGestureRecognizerTest, MovementAndFingerCountMakeItFail) {
    std::vector<std::string> log;
    auto single = tap(1, log, "single");
    TouchDriver driver(window);
    // The finger moves one point more than kAllowableMovement in y, from 100 to 100 +
    // kAllowableMovement + 1, which fails the tap.
    driver.pan(Point{100, 100},
               {{Point{100, 100 + TapGestureRecognizer::kAllowableMovement + 1}, Point{}}});
    EXPECT_TRUE(log.empty());
    driver.pan(Point{100, 100}, {{Point{105, 105}, Point{}}});  // a small wobble is still a tap
    EXPECT_EQ(log.size(), 1u);

    log.clear();
    // With two touches required, a one-finger tap fails. The two touches below overlap, since both
    // are down before either lifts, so they satisfy the recognizer and it fires once.
    single->setNumberOfTouchesRequired(2);
    driver.tap(Point{100, 100});
    EXPECT_TRUE(log.empty());
    int a = driver.touchDown(Point{100, 100});
    int b = driver.touchDown(Point{120, 100});
    driver.touchUp(a);
    driver.touchUp(b);
    EXPECT_EQ(log, std::vector<std::string>{"single"});
}

}  // namespace
}  // namespace platform::ui
