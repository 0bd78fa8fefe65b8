/*
 * Carries one gesture's touches from the driver to gesture recognizers and views, and referees the
 * recognizers' state changes. began() gathers each touch's responder chain and the recognizers
 * that accept it. deliver() sends every phase first to those recognizers, then to the view that
 * took the touch. Recognizers report state changes back through requestState, which recognizes at
 * once, fails, or parks the request in pending_ until resolvePending can decide. recognizers_ and
 * each recognizer's session_ pointer link the two sides until finish() or the destructor clears
 * them.
 */
#include "platform/ui/touch_session.h"

#include <algorithm>

#include "platform/ui/window.h"

namespace platform::ui {

using State = GestureRecognizerState;

TouchSession::TouchSession(std::shared_ptr<Window> window) : window_(std::move(window)) {}

TouchSession::~TouchSession() {
    // Recognizers that outlive the session lose their pointer back to it, so their later state
    // changes no longer reach a destroyed session.
    for (auto& recognizer : recognizers_) recognizer->session_ = nullptr;
}

bool TouchSession::isActive(State state) {
    // Ended, Cancelled and Failed count as finished, and deliver skips recognizers in those
    // states.
    return state == State::Possible || state == State::Began || state == State::Changed;
}

bool TouchSession::hasRecognized(State state) {
    // Began and Changed count as recognized here along with Ended; blockedByRecognized relies on
    // this.
    return state == State::Began || state == State::Changed || state == State::Ended;
}

bool TouchSession::simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    auto first = a.delegate();
    // Either delegate agreeing is enough, and each one is asked with its own recognizer as the
    // first argument.
    if (first && first->shouldRecognizeSimultaneouslyWithGestureRecognizer(a, b)) return true;
    auto second = b.delegate();
    return second && second->shouldRecognizeSimultaneouslyWithGestureRecognizer(b, a);
}

TouchSession::TouchInfo* TouchSession::find(const std::shared_ptr<Touch>& touch) {
    for (auto& info : touches_) {
        if (info.touch == touch) return &info;
    }
    return nullptr;
}

bool TouchSession::anyTouchDown() const {
    return std::any_of(touches_.begin(), touches_.end(),
                       [](const TouchInfo& info) { return info.down; });
}

bool TouchSession::inSession(const GestureRecognizer* recognizer) const {
    return std::any_of(recognizers_.begin(), recognizers_.end(),
                       [&](const auto& known) { return known.get() == recognizer; });
}

void TouchSession::began(const std::shared_ptr<Touch>& touch) {
    TouchInfo info;
    info.touch = touch;
    // Walks from the hit view up through its superviews, so chain and recognizers run deepest
    // first. A touch whose hit view is gone gets an empty chain and no recognizers.
    for (auto view = touch->view(); view; view = view->superview()) {
        info.chain.push_back(view);
        for (const auto& recognizer : view->gestureRecognizers()) {
            if (!recognizer->isEnabled()) continue;
            if (auto delegate = recognizer->delegate();
                delegate && !delegate->shouldReceiveTouch(*recognizer, *touch)) {
                continue;
            }
            info.recognizers.push_back(recognizer);
            // A recognizer shared by several touches joins the session once; its session_ pointer
            // routes its setState calls here.
            if (!inSession(recognizer.get())) {
                recognizers_.push_back(recognizer);
                recognizer->session_ = this;
            }
        }
    }
    touches_.push_back(std::move(info));
    deliver(touch, TouchPhase::Began);
}

void TouchSession::moved(const std::shared_ptr<Touch>& touch) {
    deliver(touch, TouchPhase::Moved);
}

void TouchSession::ended(const std::shared_ptr<Touch>& touch) {
    deliver(touch, TouchPhase::Ended);
}

void TouchSession::cancelled(const std::shared_ptr<Touch>& touch) {
    deliver(touch, TouchPhase::Cancelled);
}

void TouchSession::deliver(const std::shared_ptr<Touch>& touch, TouchPhase phase) {
    TouchInfo* info = find(touch);
    // Touches not in this session, or already lifted or cancelled, are ignored, so a second end
    // for the same touch does nothing.
    if (!info || !info->down) return;
    TouchList list{touch};

    // Copied because recognizer callbacks can change the set this loop walks.
    auto recognizers = info->recognizers;
    for (auto& recognizer : recognizers) {
        // Only recognizers that are possible or recognizing get touches; finished ones wait for
        // their reset.
        if (!recognizer->isEnabled() || !isActive(recognizer->state())) continue;
        switch (phase) {
            case TouchPhase::Began:
                // The touch is recorded as tracked before touchesBegan, so the recognizer already
                // counts it while handling it.
                recognizer->addTrackedTouches(list);
                recognizer->touchesBegan(list);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                recognizer->touchesMoved(list);
                break;
            case TouchPhase::Ended:
                recognizer->touchesEnded(list);
                break;
            case TouchPhase::Cancelled:
                recognizer->touchesCancelled(list);
                break;
        }
    }

    // Recognizer callbacks may end the session and clear touches_, so the record is looked up
    // again instead of reusing the old pointer.
    info = find(touch);
    if (!info) return;
    if (!info->viewCancelled) {
        // Copied so that a handler change during the callbacks does not affect this delivery.
        auto handler = info->handler;
        switch (phase) {
            case TouchPhase::Began: {
                auto chain = info->chain;
                for (auto& view : chain) {
                    // The first view in the chain whose hook returns true becomes the handler for
                    // the rest of the touch. If none does, later phases reach no view.
                    if (view->touchesBegan(list)) {
                        if ((info = find(touch))) info->handler = view;
                        break;
                    }
                }
                break;
            }
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (handler) handler->touchesMoved(list);
                break;
            case TouchPhase::Ended:
                if (handler) handler->touchesEnded(list);
                break;
            case TouchPhase::Cancelled:
                if (handler) handler->touchesCancelled(list);
                break;
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        if ((info = find(touch))) info->down = false;
        // When the last finger lifts, finished recognizers are reset so the next touch finds them
        // fresh; recognizers still possible or recognizing keep their state.
        if (!anyTouchDown()) resetFinished();
    }
}

void TouchSession::requestState(GestureRecognizer& recognizer, State state) {
    State current = recognizer.state_;
    // From Possible, a request for Began or Ended means the recognizer wants to recognize. Changed
    // from Possible is dropped.
    if (current == State::Possible) {
        if (state == State::Began || state == State::Ended) {
            // Checks in order: enabled, the delegate's shouldBegin, then prevention by a
            // recognizer that has already recognized. Any failed check fails the recognizer
            // outright.
            if (!recognizer.isEnabled() || !recognizer.askShouldBegin() ||
                blockedByRecognized(recognizer)) {
                fail(recognizer);
                return;
            }
            switch (requirementOf(recognizer)) {
                case Requirement::Broken:
                    fail(recognizer);
                    return;
                case Requirement::Waiting: {
                    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) {
                        return p.recognizer == &recognizer;
                    });
                    // A repeated request while waiting only updates the state to apply later, so
                    // pending_ holds one entry per recognizer.
                    if (it != pending_.end()) {
                        it->state = state;
                    } else {
                        pending_.push_back({&recognizer, state});
                    }
                    return;
                }
                case Requirement::Satisfied:
                    recognize(recognizer, state);
                    return;
            }
        } else if (state == State::Failed || state == State::Cancelled) {
            fail(recognizer);
        }
        return;
    }
    // A recognizing recognizer may change, end or cancel, and a request to fail becomes Cancelled.
    // Requests for Began or Possible are ignored.
    if (current == State::Began || current == State::Changed) {
        if (state == State::Changed || state == State::Ended || state == State::Cancelled) {
            recognizer.applyState(state);
        } else if (state == State::Failed) {
            recognizer.applyState(State::Cancelled);
        }
    }
    // A finished recognizer stays as it is until it is reset.
}

void TouchSession::fail(GestureRecognizer& recognizer) {
    // The recognizer is removed from pending_ first, so a waiting request can never revive it.
    std::erase_if(pending_, [&](const Pending& p) { return p.recognizer == &recognizer; });
    // A second failure does nothing, which stops cascades of failures from repeating.
    if (recognizer.state_ == State::Failed) return;
    recognizer.applyState(State::Failed);
    // Each failure may free recognizers that were waiting for it, so the pending requests are
    // checked again.
    resolvePending();
}

TouchSession::Requirement TouchSession::requirementOf(const GestureRecognizer& recognizer) const {
    bool waiting = false;
    // Example: if A requires B to fail, A is Waiting while B is Possible, Satisfied once B has
    // Failed, and Broken if B has begun, changed, ended or been cancelled.
    for (const auto& weak : recognizer.requiredToFail_) {
        auto required = weak.lock();
        // A recognizer that takes no part in these touches cannot recognize them: it counts
        // as failed.
        if (!required || !inSession(required.get())) continue;
        State state = required->state();
        if (state == State::Possible) {
            waiting = true;
        } else if (state != State::Failed) {
            return Requirement::Broken;
        }
    }
    return waiting ? Requirement::Waiting : Requirement::Satisfied;
}

bool TouchSession::blockedByRecognized(const GestureRecognizer& recognizer) const {
    for (const auto& other : recognizers_) {
        // Only other recognizers that have recognized can block. Both sides must allow the
        // prevention, and neither delegate may let the two recognize together.
        if (other.get() == &recognizer || !hasRecognized(other->state())) continue;
        if (!other->canPreventGestureRecognizer(recognizer) ||
            !recognizer.canBePreventedByGestureRecognizer(*other)) {
            continue;
        }
        if (!simultaneous(*other, const_cast<GestureRecognizer&>(recognizer))) return true;
    }
    return false;
}

void TouchSession::recognize(GestureRecognizer& recognizer, State state) {
    std::erase_if(pending_, [&](const Pending& p) { return p.recognizer == &recognizer; });
    // Holds a strong reference so the recognizer outlives the callbacks below, even if they remove
    // it from its view.
    auto keepAlive = recognizer.weak_from_this().lock();
    // The new state first, so that what follows sees this recognizer as recognized.
    recognizer.state_ = state;

    // Copied because failing other recognizers can run code that changes recognizers_.
    auto others = recognizers_;
    for (auto& other : others) {
        if (other.get() == &recognizer || other->state() != State::Possible) continue;
        bool requiresThis =
            std::any_of(other->requiredToFail_.begin(), other->requiredToFail_.end(),
                        [&](const auto& weak) { return weak.lock().get() == &recognizer; });
        bool prevented = recognizer.canPreventGestureRecognizer(*other) &&
                         other->canBePreventedByGestureRecognizer(recognizer) &&
                         !simultaneous(recognizer, *other);
        // Recognizers that require this one to fail, or that this one may prevent, fail now
        // instead of waiting.
        if (requiresThis || prevented) fail(*other);
    }
    // Views get touchesCancelled before the actions are sent, so they see the cancellation before
    // any effect of the actions.
    if (recognizer.cancelsTouchesInView()) cancelViewTouches(recognizer);
    recognizer.sendActions();
}

void TouchSession::resolvePending() {
    // Guards against re-entry. The recognize and fail calls inside the loop call resolvePending
    // again, and the outer loop picks up what they changed.
    if (resolving_) return;
    resolving_ = true;
    bool changed = true;
    // Repeats until a full pass decides nothing, since one outcome can release another. Example: A
    // waits for B and B waits for C; once C fails, B is decided, and A in the same or the next
    // pass.
    while (changed) {
        changed = false;
        auto pending = pending_;
        for (const auto& p : pending) {
            // Entries already handled during this pass, by a recognize or fail that the pass
            // triggered, are skipped.
            if (std::none_of(pending_.begin(), pending_.end(),
                             [&](const Pending& q) { return q.recognizer == p.recognizer; })) {
                continue;
            }
            Requirement requirement = requirementOf(*p.recognizer);
            if (requirement == Requirement::Waiting) continue;
            changed = true;
            std::erase_if(pending_, [&](const Pending& q) { return q.recognizer == p.recognizer; });
            if (requirement == Requirement::Broken || blockedByRecognized(*p.recognizer)) {
                // The state is set directly because the entry is already removed and this loop
                // rechecks the other entries itself.
                p.recognizer->applyState(State::Failed);
            } else {
                recognize(*p.recognizer, p.state);
            }
        }
    }
    resolving_ = false;
}

void TouchSession::cancelViewTouches(const GestureRecognizer& recognizer) {
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        TouchInfo& info = touches_[i];
        bool saw = std::any_of(info.recognizers.begin(), info.recognizers.end(),
                               [&](const auto& known) { return known.get() == &recognizer; });
        // Each touch is cancelled for its views at most once, only while it is down, and only if
        // this recognizer was offered it.
        if (!saw || info.viewCancelled || !info.down) continue;
        info.viewCancelled = true;
        auto handler = info.handler;
        auto touch = info.touch;
        // With viewCancelled set, deliver sends no further phases of this touch to any view.
        if (handler) handler->touchesCancelled(TouchList{touch});
    }
}

void TouchSession::resetFinished() {
    for (auto& recognizer : recognizers_) {
        State state = recognizer->state();
        // Recognizers still possible, for example one waiting for a second tap in a held session,
        // and those still recognizing keep their state.
        if (state == State::Ended || state == State::Cancelled || state == State::Failed)
            recognizer->reset();
    }
}

void TouchSession::finish() {
    // Fingers still down are taken away by the system.
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        // Each touch still down is cancelled through the normal path, so recognizers get
        // touchesCancelled, and so do views unless they were already cancelled.
        if (touches_[i].down) {
            auto touch = touches_[i].touch;
            // The touch keeps its last timestamp instead of reading the clock.
            touch->update(TouchPhase::Cancelled, touch->locationInWindow(), touch->timestamp());
            cancelled(touch);
        }
    }
    // Recognizers still waiting for more (a second tap) have run out of time.
    auto recognizers = recognizers_;
    for (auto& recognizer : recognizers) {
        bool isPending = std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
            return p.recognizer == recognizer.get();
        });
        // Pending recognizers are not failed here; resolvePending below decides them once the
        // possible ones have failed.
        if (recognizer->state() == State::Possible && !isPending) fail(*recognizer);
    }
    resolvePending();
    // Anything still waiting after resolving fails, so no request outlives the session.
    for (const auto& p : pending_) p.recognizer->applyState(State::Failed);
    pending_.clear();
    for (auto& recognizer : recognizers_) {
        recognizer->reset();
        // Every recognizer ends the session reset and no longer pointing here, so a later session
        // starts from a clean state.
        recognizer->session_ = nullptr;
    }
    recognizers_.clear();
    touches_.clear();
}

void TouchSession::forget(GestureRecognizer* recognizer) {
    // The recognizer's waiting request is dropped, so resolvePending never reaches a pointer to a
    // recognizer that has gone.
    std::erase_if(pending_, [&](const Pending& p) { return p.recognizer == recognizer; });
}

}  // namespace platform::ui
