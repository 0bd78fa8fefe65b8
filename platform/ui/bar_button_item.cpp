/*
 * Implements a bar item that either wraps a custom view or builds a title button on demand.
 * barView() makes the button on its first call, and setTitle and setEnabled update it only once it
 * exists. A tap on the button goes through sendAction, which checks the enabled flag and, for an
 * item with a target, that the target is still alive.
 */
#include "platform/ui/bar_button_item.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/font.h"
#include "platform/ui/button.h"

namespace platform::ui {

namespace {

constexpr float kTitleButtonHeight = 30;
constexpr float kTitleButtonPadding = 10;
constexpr float kTitleButtonMinWidth = 44;

// A title button is as wide as its title plus padding, and of a fixed height.
void sizeTitleButton(Button& button) {
    // Uses the title's natural size: width = max(44, ceil(fit) + 20), so a 37.3-wide title gives
    // 58 and a 10-wide title gives 44. The origin is kept.
    const Size fit = button.sizeThatFits(Size{0, 0});
    const float width =
        std::max(kTitleButtonMinWidth, std::ceil(fit.width) + 2 * kTitleButtonPadding);
    const Rect frame = button.frame();
    button.setFrame(Rect(frame.origin.x, frame.origin.y, width, kTitleButtonHeight));
}

}  // namespace

BarButtonItem::BarButtonItem(ViewPtr customView) : customView_(std::move(customView)) {}

// hasTarget_ is fixed at construction, so an empty or already-expired target makes the item act as
// one with no target.
BarButtonItem::BarButtonItem(std::optional<std::string> title, BarButtonItemStyle style,
                             std::weak_ptr<void> target, Action action)
    : title_(std::move(title)),
      style_(style),
      target_(std::move(target)),
      hasTarget_(!target_.expired()),
      action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::optional<std::string> title, BarButtonItemStyle style,
                             Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::~BarButtonItem() = default;

void BarButtonItem::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    if (auto button = std::dynamic_pointer_cast<Button>(titleButton_)) {
        button->setTitle(title_, ControlState::Normal);
        sizeTitleButton(*button);
    }
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (auto button = std::dynamic_pointer_cast<Button>(titleButton_)) button->setEnabled(enabled);
}

void BarButtonItem::sendAction() {
    if (!enabled_ || !action_) return;
    std::shared_ptr<void> keep;
    if (hasTarget_) {
        // An item with a target acts only while its target is alive, and `keep` holds the target
        // for the whole call.
        keep = target_.lock();
        if (!keep) return;
    }
    // Keeps the item alive during the action when a shared_ptr owns it.
    auto self = weak_from_this().lock();
    auto action = action_;  // the action may replace itself
    action(*this);
}

ViewPtr BarButtonItem::barView() {
    // A custom view takes precedence, and no title button is built for it.
    if (customView_) return customView_;
    if (!titleButton_) {
        auto button = Button::buttonWithType(
            style_ == BarButtonItemStyle::Plain ? ButtonType::Custom : ButtonType::RoundedRect);
        button->setTitle(title_, ControlState::Normal);
        button->setFont(style_ == BarButtonItemStyle::Done ? graphics::Font::boldSystemFont(12)
                                                           : graphics::Font::systemFont(12));
        button->setEnabled(enabled_);
        sizeTitleButton(*button);
        // The item is captured weakly, so the button's action does not keep it alive.
        std::weak_ptr<BarButtonItem> weak = weak_from_this();
        button->addAction(
            [weak](Control&) {
                if (auto item = weak.lock()) item->sendAction();
            },
            ControlEvent::TouchUpInside);
        titleButton_ = std::move(button);
    }
    return titleButton_;
}

}  // namespace platform::ui
