/*
 * Runs one parameterized test over a table of swipe cases. Each case sets the recognizer's allowed
 * direction mask, then drives one synthetic swipe with a given stroke mask and distance from the
 * centre of a view that fills the window. It then checks that the action fired exactly once or not
 * at all. The action also checks that the recognizer is in the Ended state when it runs, so a
 * recognized swipe is reported only on completion.
 */
#include "platform/ui/swipe_gesture_recognizer.h"

#include <gtest/gtest.h>

#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

// One row of the table: allowed and stroke are masks combined from SwipeDirection values, distance
// goes to the driver unchanged, and recognized is the expected outcome.
struct SwipeCase {
    const char* name;
    unsigned allowed;
    unsigned stroke;
    float distance;
    bool recognized;
};

class SwipeGestureRecognizerTest : public kalvani::testing::MainThreadFixture,
                                   public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeGestureRecognizerTest, RecognizesAllowedDirectionsOnly) {
    const auto& c = GetParam();
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto view = std::make_shared<View>(Rect(0, 0, 320, 480));
    window->addSubview(view);
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    swipe->setDirection(c.allowed);
    int calls = 0;
    swipe->addAction([&](GestureRecognizer& r) {
        ++calls;
        EXPECT_EQ(r.state(), GestureRecognizerState::Ended);
    });
    view->addGestureRecognizer(swipe);

    TouchDriver driver(window);
    driver.swipe(Point{160, 240}, c.stroke, c.distance);
    // The case name is streamed so that a failure names its row. The diagonal case expects no call
    // because its stroke adds Down to the allowed Right.
    EXPECT_EQ(calls, c.recognized ? 1 : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SwipeGestureRecognizerTest,
    ::testing::Values(
        SwipeCase{"right_default", SwipeDirection::Right, SwipeDirection::Right, 100, true},
        SwipeCase{"left_against_right", SwipeDirection::Right, SwipeDirection::Left, 100, false},
        SwipeCase{"left_of_two", SwipeDirection::Left | SwipeDirection::Right, SwipeDirection::Left,
                  100, true},
        SwipeCase{"down_against_right", SwipeDirection::Right, SwipeDirection::Down, 100, false},
        SwipeCase{"up", SwipeDirection::Up, SwipeDirection::Up, 100, true},
        SwipeCase{"too_short", SwipeDirection::Right, SwipeDirection::Right, 40, false},
        SwipeCase{"diagonal_strays", SwipeDirection::Right,
                  SwipeDirection::Right | SwipeDirection::Down, 100, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace platform::ui
