/*
 * Wraps a swipe recognizer around a closure. withAction stores the closure, registers swiped as
 * the target's action and sets the recognizer as its own delegate. Each recognised swipe then
 * calls swiped, which runs a copy of the closure.
 */
#include "widgets/block_swipe_gesture_recognizer.h"

namespace kalvani {

std::shared_ptr<BlockSwipeGestureRecognizer> BlockSwipeGestureRecognizer::withAction(
    Action action) {
    auto recognizer = std::make_shared<BlockSwipeGestureRecognizer>();
    recognizer->setAction(std::move(action));
    recognizer->addTarget(recognizer, &BlockSwipeGestureRecognizer::swiped);
    recognizer->setDelegate(std::weak_ptr<BlockSwipeGestureRecognizer>(recognizer));
    return recognizer;
}

void BlockSwipeGestureRecognizer::swiped(platform::ui::GestureRecognizer&) {
    if (!action_) return;
    Action action = action_;  // the closure may replace itself
    action();
}

bool BlockSwipeGestureRecognizer::shouldRecognizeSimultaneouslyWithGestureRecognizer(
    platform::ui::GestureRecognizer&, platform::ui::GestureRecognizer&) {
    return false;
}

}  // namespace kalvani
