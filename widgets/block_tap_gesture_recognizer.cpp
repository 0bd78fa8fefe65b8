/*
 * Wraps a tap recognizer around a closure. withAction wires the recognizer as its own target and
 * delegate, and tapped runs a copy of the stored closure. shouldReceiveTouch refuses touches that
 * land on buttons.
 */
#include "widgets/block_tap_gesture_recognizer.h"

#include "platform/ui/button.h"
#include "platform/ui/touch.h"

namespace kalvani {

std::shared_ptr<BlockTapGestureRecognizer> BlockTapGestureRecognizer::withAction(Action action) {
    auto recognizer = std::make_shared<BlockTapGestureRecognizer>();
    recognizer->setAction(std::move(action));
    recognizer->addTarget(recognizer, &BlockTapGestureRecognizer::tapped);
    recognizer->setDelegate(std::weak_ptr<BlockTapGestureRecognizer>(recognizer));
    return recognizer;
}

void BlockTapGestureRecognizer::tapped(platform::ui::GestureRecognizer&) {
    if (!action_) return;
    Action action = action_;  // the closure may replace itself
    action();
}

bool BlockTapGestureRecognizer::shouldReceiveTouch(platform::ui::GestureRecognizer&,
                                                   const platform::ui::Touch& touch) {
    // dynamic_cast also matches subclasses of Button. A touch without a view casts to null as
    // well, so such a touch is received.
    return dynamic_cast<platform::ui::Button*>(touch.view().get()) == nullptr;
}

}  // namespace kalvani
