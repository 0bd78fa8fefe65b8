/*
 * Tests how GestureRecognizer turns state changes into actions, using TapGestureRecognizer as the
 * concrete type. setState sends the registered targets and closures for Began, Changed, Ended and
 * Cancelled, but not for Possible or Failed. A delegate that refuses to begin turns a reported end
 * into Failed, and disabling a gesture in progress reports Cancelled. Destroyed targets are
 * skipped, and a recognizer belongs to one view at a time.
 */
#include "platform/ui/gesture_recognizer.h"

#include <gtest/gtest.h>

#include "platform/ui/tap_gesture_recognizer.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using State = GestureRecognizerState;

// A delegate that vetoes every start, used to show the recognizer failing instead of reporting.
class Refusing : public GestureRecognizerDelegate {
  public:
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
};

class Handler {
  public:
    // Takes the recognizer so it can record the state in force when the action runs.
    void handle(TapGestureRecognizer& recognizer) { states.push_back(recognizer.state()); }
    void plain() { ++plainCalls; }
    std::vector<State> states;
    int plainCalls = 0;
};

class GestureRecognizerTest : public kalvani::testing::MainThreadFixture {};

TEST_F(GestureRecognizerTest, ReportedStatesSendTheActions) {
    auto recognizer = std::make_shared<TapGestureRecognizer>();
    auto handler = std::make_shared<Handler>();
    recognizer->addTarget(handler, &Handler::handle);
    recognizer->addTarget(handler, &Handler::plain);

    // Each step gives a state and whether setting it should send the actions. plainCalls is
    // compared with a running count after every step.
    struct Step {
        State state;
        bool sends;
    } steps[] = {{State::Began, true},     {State::Changed, true}, {State::Ended, true},
                 {State::Possible, false}, {State::Failed, false}, {State::Cancelled, true}};
    int expectedCalls = 0;
    for (const auto& step : steps) {
        recognizer->setState(step.state);
        EXPECT_EQ(recognizer->state(), step.state);
        if (step.sends) ++expectedCalls;
        EXPECT_EQ(handler->plainCalls, expectedCalls) << static_cast<int>(step.state);
    }
    EXPECT_EQ(handler->states,
              (std::vector<State>{State::Began, State::Changed, State::Ended, State::Cancelled}));

    // After removal neither of the handler's two entries runs, so the count stays where it was.
    recognizer->removeTarget(handler);
    recognizer->setState(State::Ended);
    EXPECT_EQ(handler->plainCalls, expectedCalls);
}

TEST_F(GestureRecognizerTest, DelegateRefusingToBeginFailsTheRecognizer) {
    auto recognizer = std::make_shared<TapGestureRecognizer>();
    auto delegate = std::make_shared<Refusing>();
    recognizer->setDelegate(delegate);
    int calls = 0;
    recognizer->addAction([&](GestureRecognizer&) { ++calls; });
    // Ended would normally send, but the delegate is asked first, the state becomes Failed and no
    // action is sent.
    recognizer->setState(State::Ended);
    EXPECT_EQ(recognizer->state(), State::Failed);
    EXPECT_EQ(calls, 0);
}

TEST_F(GestureRecognizerTest, TargetsThatHaveGoneAreSkipped) {
    auto recognizer = std::make_shared<TapGestureRecognizer>();
    auto handler = std::make_shared<Handler>();
    recognizer->addTarget(handler, &Handler::plain);
    int always = 0;
    recognizer->addAction([&](GestureRecognizer&) { ++always; });
    handler.reset();
    recognizer->setState(State::Ended);
    EXPECT_EQ(always, 1);
}

TEST_F(GestureRecognizerTest, DisablingAGestureInProgressCancelsIt) {
    auto recognizer = std::make_shared<TapGestureRecognizer>();
    std::vector<State> states;
    recognizer->addAction([&](GestureRecognizer& r) { states.push_back(r.state()); });
    recognizer->setState(State::Began);
    // Disabling while Began moves the recognizer to Cancelled, which sends the actions a second
    // time.
    recognizer->setEnabled(false);
    EXPECT_EQ(states, (std::vector<State>{State::Began, State::Cancelled}));
}

TEST_F(GestureRecognizerTest, AttachingSetsTheViewAndMovesBetweenViews) {
    auto recognizer = std::make_shared<TapGestureRecognizer>();
    auto first = std::make_shared<View>();
    auto second = std::make_shared<View>();
    first->addGestureRecognizer(recognizer);
    EXPECT_EQ(recognizer->view(), first);
    // Adding the recognizer to second takes it off first, so first's list ends up empty.
    second->addGestureRecognizer(recognizer);
    EXPECT_EQ(recognizer->view(), second);
    EXPECT_TRUE(first->gestureRecognizers().empty());
    second->removeGestureRecognizer(recognizer);
    EXPECT_EQ(recognizer->view(), nullptr);
    EXPECT_TRUE(second->gestureRecognizers().empty());
}

}  // namespace
}  // namespace platform::ui
