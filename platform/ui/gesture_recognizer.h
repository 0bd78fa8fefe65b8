#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class GestureRecognizer;
class TouchSession;

// The delegate of a gesture recognizer. Every method is optional; the defaults are the answers
// the platform assumes when a delegate does not implement one.
class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    // Asked when the recognizer is about to leave the possible state; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // Asked before the recognizer sees a new touch; false keeps the touch from it (the touch
    // still reaches the views and the other recognizers).
    virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    // Whether the two may recognise together; asked of both recognizers' delegates, either
    // saying yes is enough.
    virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                    GestureRecognizer&) {
        return false;
    }
};

enum class GestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};

// Turns the touches on a view (and its subviews) into a gesture, and sends its actions when the
// gesture begins, changes, ends or is cancelled (discrete gestures: once, when recognized).
//
// The touch driver delivers touches to every enabled recognizer attached to the hit view and to
// its superviews (deepest first) that its delegate lets receive the touch. When one recognizes,
// the others still possible fail unless either delegate allows recognising both together; a
// recognizer that requires another to fail waits until that one fails (and fails if it
// recognizes). When a recognizer that cancels touches in view recognizes, the views get
// touchesCancelled for the touches it saw.
//
// Subclasses read touches in the touches* hooks and call setState().
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    using State = GestureRecognizerState;
    using Action = std::function<void(GestureRecognizer& recognizer)>;

    GestureRecognizer();
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // Target-action: `action` runs at each reported state while `target` lives (nullptr: always).
    void addTarget(std::weak_ptr<void> target, Action action);
    void addAction(Action action) { addTarget(std::weak_ptr<void>(), std::move(action)); }
    template <class T, class R>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(R& recognizer));
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)());
    // Removes every action of `target` (nullptr: every action).
    void removeTarget(const std::shared_ptr<void>& target);

    State state() const { return state_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    // Disabling a recognizer in the middle of a gesture cancels it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool delays) { delaysTouchesEnded_ = delays; }

    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // This recognizer recognises only once `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    const std::vector<std::weak_ptr<GestureRecognizer>>& failureRequirements() const {
        return requiredToFail_;
    }

    // The centroid of the touches the recognizer tracks, in `view`'s coordinates (nullptr: the
    // window's); for a finished gesture, where its touches were last.
    virtual Point locationInView(const View* view) const;
    // The touches of the gesture so far.
    std::size_t numberOfTouches() const { return touches_.size(); }

    // Whether this recognizer, by recognising, makes `other` fail (unless the two may recognise
    // together), and whether `other` recognising makes this one fail. Both true by default.
    virtual bool canPreventGestureRecognizer(const GestureRecognizer& other) const;
    virtual bool canBePreventedByGestureRecognizer(const GestureRecognizer& other) const;

    // The class name the simulator shows.
    virtual std::string className() const { return "UIGestureRecognizer"; }

    // --- Driven by the touch driver (and subclasses' tests) ---
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);
    // Back to the possible state with no touches; subclasses clear their gesture data.
    virtual void reset();

    // Moves the recognizer to a state. Leaving the possible state asks the delegate's
    // gestureRecognizerShouldBegin first (a refusal fails the recognizer). Began, Changed,
    // Ended and Cancelled send the actions. Within a touch session the session arbitrates
    // between recognizers first.
    void setState(State state);

  protected:
    // The touches of the gesture so far (ended ones keep their last location).
    const TouchList& trackedTouches() const { return touches_; }
    // Whether the recognizer may leave the possible state now (the delegate's answer).
    bool askShouldBegin();

  private:
    friend class View;
    friend class TouchSession;
    struct Entry {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        Action action;
    };

    void setView(const std::shared_ptr<View>& view) { view_ = view; }
    void applyState(State state);
    void sendActions();
    void addTrackedTouches(const TouchList& touches);

    State state_ = State::Possible;
    std::weak_ptr<View> view_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<Entry> entries_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    TouchList touches_;
    TouchSession* session_ = nullptr;
};

template <class T, class R>
void GestureRecognizer::addTarget(const std::shared_ptr<T>& target,
                                  void (T::*method)(R& recognizer)) {
    std::weak_ptr<T> weak = target;
    addTarget(std::weak_ptr<void>(target), [weak, method](GestureRecognizer& recognizer) {
        if (auto strong = weak.lock()) {
            if (auto* typed = dynamic_cast<R*>(&recognizer)) ((*strong).*method)(*typed);
        }
    });
}

template <class T>
void GestureRecognizer::addTarget(const std::shared_ptr<T>& target, void (T::*method)()) {
    std::weak_ptr<T> weak = target;
    addTarget(std::weak_ptr<void>(target), [weak, method](GestureRecognizer&) {
        if (auto strong = weak.lock()) ((*strong).*method)();
    });
}

using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

}  // namespace platform::ui
