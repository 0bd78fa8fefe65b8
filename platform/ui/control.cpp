/*
 * Implements target-action dispatch and touch tracking for controls. Entries pair a weak target
 * with an action and an event mask; sendActionsForControlEvents runs the matching ones. The touch
 * handlers turn touch phases into control events and drive the highlighted flag, and every change
 * to the enabled, selected or highlighted flag ends in one stateDidChange call for subclasses.
 */
#include "platform/ui/control.h"

#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

// A default-constructed weak_ptr shares no owner with anything. An expired target still has an
// owner, so this tells "no target" apart from "target gone".
bool isEmptyWeak(const std::weak_ptr<void>& target) {
    std::weak_ptr<void> empty;
    return !target.owner_before(empty) && !empty.owner_before(target);
}

bool sameOwner(const std::weak_ptr<void>& a, const std::shared_ptr<void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

Control::Control() = default;

Control::Control(const Rect& frame) : View(frame) {}

void Control::addTarget(std::weak_ptr<void> target, Action action, unsigned events) {
    // An empty action or an empty mask adds nothing. Identical calls are not merged: each adds an
    // entry, so its action runs once per entry.
    if (!action || events == 0) return;
    Entry entry;
    entry.hasTarget = !isEmptyWeak(target);
    entry.target = std::move(target);
    entry.action = std::move(action);
    entry.events = events;
    entries_.push_back(std::move(entry));
}

void Control::removeTarget(const std::shared_ptr<void>& target, unsigned events) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A null target matches every entry. Only the given bits are cleared: removing TouchDown
        // from TouchDown | TouchUpInside keeps the entry for TouchUpInside.
        if (!target || sameOwner(it->target, target)) {
            it->events &= ~events;
            if (it->events == 0) {
                it = entries_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

unsigned Control::allControlEvents() const {
    unsigned events = 0;
    for (const auto& entry : entries_) events |= entry.events;
    return events;
}

bool Control::hasTarget(const std::shared_ptr<void>& target, unsigned events) const {
    for (const auto& entry : entries_) {
        // Entries added without a target never match, not even a null `target`.
        if ((entry.events & events) && entry.hasTarget && sameOwner(entry.target, target))
            return true;
    }
    return false;
}

void Control::sendActionsForControlEvents(unsigned events) {
    // The actions may change the entries (or drop the control): work on a copy.
    auto keepAlive = weak_from_this().lock();
    auto entries = entries_;
    for (const auto& entry : entries) {
        if (!(entry.events & events)) continue;
        if (entry.hasTarget && entry.target.expired()) continue;
        entry.action(*this);
    }
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Disabling ends any tracking and highlight so a touch in progress sends nothing more;
    // stateDidChange is called once for both changes.
    if (!enabled) {
        highlighted_ = false;
        tracking_ = false;
    }
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
}

unsigned Control::state() const {
    unsigned bits = ControlState::Normal;
    if (highlighted_) bits |= ControlState::Highlighted;
    if (!enabled_) bits |= ControlState::Disabled;
    if (selected_) bits |= ControlState::Selected;
    return bits;
}

bool Control::touchesBegan(const TouchList& touches) {
    // Returns false when disabled so the touch is not handled. Only the first touch is looked at;
    // a tap count above 1 also sends TouchDownRepeat.
    if (!enabled_ || touches.empty()) return false;
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(touches.front()->tapCount() > 1
                                    ? (ControlEvent::TouchDown | ControlEvent::TouchDownRepeat)
                                    : ControlEvent::TouchDown);
    return true;
}

bool Control::touchesMoved(const TouchList& touches) {
    // An enabled control that is not tracking still reports the move as handled.
    if (!enabled_ || !tracking_ || touches.empty()) return enabled_;
    bool inside = pointInside(touches.front()->locationInView(this));
    unsigned events = inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    // Enter and exit are sent only on the move that crosses the bounds, together with the drag
    // event of the new side.
    if (inside != touchInside_)
        events |= inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit;
    touchInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(events);
    return true;
}

bool Control::touchesEnded(const TouchList& touches) {
    if (!enabled_ || !tracking_ || touches.empty()) return enabled_;
    bool inside = pointInside(touches.front()->locationInView(this));
    // Tracking is cleared before the highlight so stateDidChange and the actions see the control
    // as no longer tracking.
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEvent::TouchUpInside
                                       : ControlEvent::TouchUpOutside);
    return true;
}

bool Control::touchesCancelled(const TouchList&) {
    // Works even on a disabled control, though disabling already clears tracking and then this
    // only returns enabled_.
    if (!tracking_) return enabled_;
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
    return true;
}

}  // namespace platform::ui
