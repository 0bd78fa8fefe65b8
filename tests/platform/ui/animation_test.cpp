/*
 * Tests view animations against a clock that the fixture moves by hand. In block form, animate
 * applies its changes at once, so properties hold their end values straight away, and it queues a
 * completion for duration plus delay. Old-style begin and commit blocks do the same, with a
 * did-stop callback and a default duration. Pending ends can also be finished early, in due order,
 * or discarded, and each end runs at most once.
 */
#include "platform/ui/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class AnimationTest : public kalvani::testing::MainThreadFixture {};

TEST_F(AnimationTest, EndValuesAtOnceAndCompletionAfterTheDuration) {
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    std::vector<bool> completions;
    bool insideDuringBlock = false;
    View::animate(
        0.3,
        [&] {
            // Records whether the flag is set while the block runs; it is cleared once animate
            // returns.
            insideDuringBlock = View::isInsideAnimationBlock();
            view->setAlpha(0);
            view->setFrame(Rect(100, 0, 10, 10));
        },
        [&](bool finished) { completions.push_back(finished); });
    EXPECT_TRUE(insideDuringBlock);
    EXPECT_FALSE(View::isInsideAnimationBlock());
    EXPECT_FLOAT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->frame(), Rect(100, 0, 10, 10));

    // Running queued work without moving the clock does not complete a 0.3-second animation.
    kalvani::testing::drain();
    EXPECT_TRUE(completions.empty());  // not on the next turn
    // 0.29 and then 0.01 more reaches exactly 0.3, when the completion runs with finished true.
    // Later time does not repeat it.
    advance(0.29);
    EXPECT_TRUE(completions.empty());
    advance(0.01);
    EXPECT_EQ(completions, std::vector<bool>{true});
    advance(5);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(AnimationTest, CompletionsRunInTheOrderTheyBecomeDue) {
    std::vector<std::string> order;
    View::animate(
        1.0, [] {}, [&](bool) { order.push_back("long"); });
    // A delay of 0.2 plus a duration of 0.5 makes this one due at 0.7.
    View::animate(
        0.2, 0.5, AnimationOptions::None, [] {}, [&](bool) { order.push_back("delayed"); });
    View::animate(
        0.2, [] {}, [&](bool) { order.push_back("short"); });
    View::animate(
        0, [] {}, [&](bool) { order.push_back("zero"); });
    // The zero-duration completion runs on the next turn. Then 0.2 reaches short, 0.7 reaches
    // delayed and 1.0 reaches long, so the order follows due time, not call order.
    kalvani::testing::drain();
    EXPECT_EQ(order, std::vector<std::string>{"zero"});
    advance(0.2);
    advance(0.5);
    advance(0.3);
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "short", "delayed", "long"}));
}

TEST_F(AnimationTest, BadDurationsCountAsZero) {
    int calls = 0;
    // A negative duration and a NaN duration both complete on the next turn, like zero.
    View::animate(
        -1, [] {}, [&](bool) { ++calls; });
    View::animate(
        std::numeric_limits<double>::quiet_NaN(), [] {}, [&](bool) { ++calls; });
    kalvani::testing::drain();
    EXPECT_EQ(calls, 2);
}

TEST_F(AnimationTest, OldStyleBlockUsesTheDefaultDurationAndCallsDidStop) {
    auto view = std::make_shared<View>();
    std::vector<std::string> stopped;
    View::beginAnimations("close");
    View::setAnimationDidStop([&](const std::string& id, bool finished) {
        stopped.push_back(id + (finished ? ":finished" : ":stopped"));
    });
    view->setAlpha(0.5f);
    EXPECT_TRUE(View::isInsideAnimationBlock());
    // Commit closes the block. The alpha already holds its end value, and did-stop gets the
    // block's name after the default duration.
    View::commitAnimations();
    EXPECT_FALSE(View::isInsideAnimationBlock());
    EXPECT_FLOAT_EQ(view->alpha(), 0.5f);

    advance(kDefaultAnimationDuration - 0.01);
    EXPECT_TRUE(stopped.empty());
    advance(0.01);
    EXPECT_EQ(stopped, std::vector<std::string>{"close:finished"});
}

TEST_F(AnimationTest, OldStyleBlockWithDurationAndDelayAndUnbalancedCalls) {
    std::vector<std::string> stopped;
    View::commitAnimations();       // nothing open: ignored
    View::setAnimationDuration(3);  // nothing open: ignored
    View::beginAnimations("outer");
    View::setAnimationDuration(0.5);
    View::setAnimationDelay(0.25);
    View::setAnimationDidStop([&](const std::string& id, bool) { stopped.push_back(id); });
    View::beginAnimations("inner");  // nested blocks keep their own settings
    View::setAnimationDidStop([&](const std::string& id, bool) { stopped.push_back(id); });
    View::commitAnimations();
    View::commitAnimations();
    // The inner block used its own duration, not the outer 0.5, and is done by 0.2. The outer
    // block is due at its 0.25 delay plus 0.5, so it waits until 0.75.
    advance(0.2);
    EXPECT_EQ(stopped, std::vector<std::string>{"inner"});
    advance(0.5);
    EXPECT_EQ(stopped, std::vector<std::string>{"inner"});
    advance(0.05);
    EXPECT_EQ(stopped, (std::vector<std::string>{"inner", "outer"}));
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

// Animation ends wait for their time, or run at once (earliest due first) when finished early;
// either way each runs once.
TEST_F(AnimationTest, PendingEndsRunOnceInDueOrderWhenFinishedEarly) {
    std::vector<std::string> ended;
    // Three ends are pending: slow at 0.5, fast at 0.1, and transition, a plain scheduled end, at
    // 0.2.
    View::animate(0.5, {}, [&](bool) { ended.push_back("slow"); });
    View::animate(0.1, {}, [&](bool finished) {
        ended.push_back(finished ? "fast" : "fast:cancelled");
        // An end that starts another animation: finished in the same call.
        View::animate(0.3, {}, [&](bool) { ended.push_back("chained"); });
    });
    scheduleAnimationEnd(0.2, [&] { ended.push_back("transition"); });
    EXPECT_EQ(pendingAnimationCount(), 3);

    // Only fast is due. Its completion queues chained 0.3 later, and that end counts as pending,
    // so the count stays at 3.
    advance(0.15);
    EXPECT_EQ(ended, (std::vector<std::string>{"fast"}));
    EXPECT_EQ(pendingAnimationCount(), 3);  // slow, transition, chained

    // Finishing early runs the three remaining ends by due time, transition then chained then
    // slow, and returns how many ran.
    EXPECT_EQ(finishPendingAnimations(), 3);
    EXPECT_EQ(ended, (std::vector<std::string>{"fast", "transition", "chained", "slow"}));
    EXPECT_EQ(pendingAnimationCount(), 0);
    advance(1);  // their timers come due: nothing runs twice
    EXPECT_EQ(ended.size(), 4u);
}

TEST_F(AnimationTest, DiscardedEndsNeverRun) {
    bool ran = false;
    View::animate(0.2, {}, [&](bool) { ran = true; });
    // Discarding drops pending ends without running them, and their timers do nothing when they
    // later come due.
    discardPendingAnimations();
    EXPECT_EQ(pendingAnimationCount(), 0);
    advance(1);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace platform::ui
