/*
 * Keeps a recognizer's target-action entries, its state and the touches it tracks. Subclass hooks
 * call setState, which hands the request to the touch session when one is attached. Otherwise it
 * asks the delegate before leaving Possible and applies the state itself. Applying a reported
 * state runs the actions over a copy of the entries. The destructor tells an attached session to
 * forget this recognizer.
 */
#include "platform/ui/gesture_recognizer.h"

#include <algorithm>

#include "platform/ui/touch.h"
#include "platform/ui/touch_session.h"

namespace platform::ui {

namespace {

// True only for a weak_ptr that shares ownership with nothing: by owner, it orders neither before
// nor after a default-constructed one. A pointer whose object has died is not empty.
bool isEmptyTarget(const std::weak_ptr<void>& target) {
    std::weak_ptr<void> empty;
    return !target.owner_before(empty) && !empty.owner_before(target);
}

}  // namespace

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::~GestureRecognizer() {
    if (session_) session_->forget(this);
}

void GestureRecognizer::addTarget(std::weak_ptr<void> target, Action action) {
    if (!action) return;
    Entry entry;
    // Recorded now so that, at send time, an expired target can be told apart from an action added
    // without one.
    entry.hasTarget = !isEmptyTarget(target);
    entry.target = std::move(target);
    entry.action = std::move(action);
    entries_.push_back(std::move(entry));
}

void GestureRecognizer::removeTarget(const std::shared_ptr<void>& target) {
    // A null target removes everything; otherwise entries match by owner, so entries without a
    // target stay.
    std::erase_if(entries_, [&](const Entry& entry) {
        return !target ||
               (!entry.target.owner_before(target) && !target.owner_before(entry.target));
    });
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled && (state_ == State::Began || state_ == State::Changed))
        setState(State::Cancelled);
}

void GestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<GestureRecognizer>& other) {
    // Null and self are ignored; duplicates are not checked, so the same recognizer can be listed
    // twice.
    if (!other || other.get() == this) return;
    requiredToFail_.push_back(other);
}

Point GestureRecognizer::locationInView(const View* view) const {
    if (touches_.empty()) return Point{};
    float x = 0, y = 0;
    for (const auto& touch : touches_) {
        Point p = touch->locationInView(view);
        x += p.x;
        y += p.y;
    }
    float n = static_cast<float>(touches_.size());
    return Point{x / n, y / n};
}

bool GestureRecognizer::canPreventGestureRecognizer(const GestureRecognizer&) const {
    return true;
}

bool GestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer&) const {
    return true;
}

void GestureRecognizer::touchesBegan(const TouchList&) {}
void GestureRecognizer::touchesMoved(const TouchList&) {}
void GestureRecognizer::touchesEnded(const TouchList&) {}
void GestureRecognizer::touchesCancelled(const TouchList&) {}

void GestureRecognizer::reset() {
    state_ = State::Possible;
    touches_.clear();
}

bool GestureRecognizer::askShouldBegin() {
    auto delegate = delegate_.lock();
    return !delegate || delegate->gestureRecognizerShouldBegin(*this);
}

void GestureRecognizer::setState(State state) {
    if (session_) {
        session_->requestState(*this, state);
        return;
    }
    // Only Began and Ended out of Possible ask the delegate; a refusal turns the request into
    // Failed, which sends no actions.
    if (state_ == State::Possible && (state == State::Began || state == State::Ended) &&
        !askShouldBegin()) {
        state = State::Failed;
    }
    applyState(state);
}

void GestureRecognizer::applyState(State state) {
    state_ = state;
    if (state == State::Began || state == State::Changed || state == State::Ended ||
        state == State::Cancelled) {
        sendActions();
    }
}

void GestureRecognizer::sendActions() {
    // Holds the recognizer alive if an action drops its last owner. Iterating a copy lets actions
    // add or remove targets; such changes apply from the next send.
    auto keepAlive = weak_from_this().lock();
    auto entries = entries_;
    for (const auto& entry : entries) {
        if (entry.hasTarget && entry.target.expired()) continue;
        entry.action(*this);
    }
}

void GestureRecognizer::addTrackedTouches(const TouchList& touches) {
    for (const auto& touch : touches) {
        if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end())
            touches_.push_back(touch);
    }
}

}  // namespace platform::ui
