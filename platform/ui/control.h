#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

// Events a control sends actions for; combine with `|`.
struct ControlEvent {
    enum : unsigned {
        TouchDown = 1u << 0,
        TouchDownRepeat = 1u << 1,
        TouchDragInside = 1u << 2,
        TouchDragOutside = 1u << 3,
        TouchDragEnter = 1u << 4,
        TouchDragExit = 1u << 5,
        TouchUpInside = 1u << 6,
        TouchUpOutside = 1u << 7,
        TouchCancel = 1u << 8,
        ValueChanged = 1u << 12,
        EditingDidBegin = 1u << 16,
        EditingChanged = 1u << 17,
        EditingDidEnd = 1u << 18,
        EditingDidEndOnExit = 1u << 19,
        AllTouchEvents = 0x00000FFFu,
        AllEditingEvents = 0x000F0000u,
        AllEvents = 0xFFFFFFFFu,
    };
};

// The states a control shows (numbered as the platform numbers them: normal 0, highlighted 1,
// disabled 2, selected 4); combine with `|`.
struct ControlState {
    enum : unsigned { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };
};

// A view that sends actions to targets when events happen: touch events from the touch driver
// (down, drag inside/outside, up inside/outside, cancel) and events of its own (value changed).
//
// Target-action: each entry keeps a weak target and an action; an entry whose target has gone
// is skipped. An entry added without a target (nullptr) always runs. Actions run in the order
// they were added.
class Control : public View {
  public:
    using Action = std::function<void(Control& sender)>;

    Control();
    explicit Control(const Rect& frame);

    // `action` runs for any of `events` while `target` lives.
    void addTarget(std::weak_ptr<void> target, Action action, unsigned events);
    void addAction(Action action, unsigned events) {
        addTarget(std::weak_ptr<void>(), std::move(action), events);
    }
    // A member function of the target, with or without the sender (the selector form).
    template <class T, class S>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(S& sender), unsigned events);
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events);
    // Removes the entries of `target` (nullptr: every entry) for `events`.
    void removeTarget(const std::shared_ptr<void>& target, unsigned events);
    // The events that have at least one entry.
    unsigned allControlEvents() const;
    // Whether `target` has an entry for any of `events`.
    bool hasTarget(const std::shared_ptr<void>& target, unsigned events) const;

    // Runs the actions of the entries for any of `events` (what a touch would do).
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // ControlState bits of the flags above.
    unsigned state() const;
    bool isTracking() const { return tracking_; }

    // Touch tracking: down highlights and sends TouchDown; moves send drag events and keep the
    // highlight only inside; up sends TouchUpInside (inside the bounds) or TouchUpOutside;
    // cancel sends TouchCancel. A disabled control does not handle touches.
    bool touchesBegan(const TouchList& touches) override;
    bool touchesMoved(const TouchList& touches) override;
    bool touchesEnded(const TouchList& touches) override;
    bool touchesCancelled(const TouchList& touches) override;

    std::string className() const override { return "UIControl"; }

  protected:
    // Called when a state flag changes (to refresh what the control shows).
    virtual void stateDidChange() {}

  private:
    struct Entry {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        Action action;
        unsigned events = 0;
    };

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    std::vector<Entry> entries_;
};

template <class T, class S>
void Control::addTarget(const std::shared_ptr<T>& target, void (T::*method)(S& sender),
                        unsigned events) {
    std::weak_ptr<T> weak = target;
    addTarget(
        std::weak_ptr<void>(target),
        [weak, method](Control& sender) {
            if (auto strong = weak.lock()) {
                if (auto* typed = dynamic_cast<S*>(&sender)) ((*strong).*method)(*typed);
            }
        },
        events);
}

template <class T>
void Control::addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events) {
    std::weak_ptr<T> weak = target;
    addTarget(
        std::weak_ptr<void>(target),
        [weak, method](Control&) {
            if (auto strong = weak.lock()) ((*strong).*method)();
        },
        events);
}

}  // namespace platform::ui
