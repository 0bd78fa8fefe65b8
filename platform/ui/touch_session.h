#pragma once

#include <memory>
#include <vector>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/touch.h"

namespace platform::ui {

// One gesture's worth of touches in a window (used by the touch driver): delivers each touch to
// the recognizers that accepted it and to the views, and arbitrates between recognizers.
//
// - A touch is offered, when it goes down, to the enabled recognizers of the hit view and its
//   superviews, deepest first, whose delegates accept it.
// - A recognizer leaving the possible state (began, or recognized at once) is asked
//   gestureRecognizerShouldBegin; it fails when another recognizer of the session has already
//   recognized and may prevent it (unless the two may recognise together); it waits while a
//   recognizer it requires to fail is still possible, and fails if that one recognizes.
// - A recognizer that recognizes fails the others still possible that it may prevent (unless
//   simultaneous), and the ones that require it to fail; if it cancels touches in view, the
//   views get touchesCancelled for its touches and nothing more of them.
// - Views: the hit view's touches* hooks, or the first superview whose hook answers true.
// - When no finger is down, recognizers that finished (ended, cancelled, failed) are reset.
// - finish(): recognizers still possible fail (their time has run out), waiting ones resolve,
//   views get touchesCancelled for touches still down, and every recognizer is reset.
class TouchSession {
  public:
    explicit TouchSession(std::shared_ptr<Window> window);
    ~TouchSession();
    TouchSession(const TouchSession&) = delete;
    TouchSession& operator=(const TouchSession&) = delete;

    void began(const std::shared_ptr<Touch>& touch);
    void moved(const std::shared_ptr<Touch>& touch);
    void ended(const std::shared_ptr<Touch>& touch);
    void cancelled(const std::shared_ptr<Touch>& touch);
    void finish();

    bool anyTouchDown() const;
    const std::shared_ptr<Window>& window() const { return window_; }

    // From GestureRecognizer::setState while the recognizer takes part in this session.
    void requestState(GestureRecognizer& recognizer, GestureRecognizerState state);
    // A recognizer going away.
    void forget(GestureRecognizer* recognizer);

  private:
    struct TouchInfo {
        std::shared_ptr<Touch> touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        std::vector<std::shared_ptr<View>> chain;  // hit view, then its superviews
        std::shared_ptr<View> handler;             // the view whose hook took the touch
        bool viewCancelled = false;
        bool down = true;
    };
    struct Pending {
        GestureRecognizer* recognizer;
        GestureRecognizerState state;
    };

    TouchInfo* find(const std::shared_ptr<Touch>& touch);
    void deliver(const std::shared_ptr<Touch>& touch, TouchPhase phase);
    void recognize(GestureRecognizer& recognizer, GestureRecognizerState state);
    void fail(GestureRecognizer& recognizer);
    // Where the recognizers that `recognizer` requires to fail stand.
    enum class Requirement { Satisfied, Waiting, Broken };
    Requirement requirementOf(const GestureRecognizer& recognizer) const;
    bool blockedByRecognized(const GestureRecognizer& recognizer) const;
    bool inSession(const GestureRecognizer* recognizer) const;
    void resolvePending();
    void cancelViewTouches(const GestureRecognizer& recognizer);
    void resetFinished();
    static bool simultaneous(GestureRecognizer& a, GestureRecognizer& b);
    static bool isActive(GestureRecognizerState state);
    static bool hasRecognized(GestureRecognizerState state);

    std::shared_ptr<Window> window_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::vector<TouchInfo> touches_;
    std::vector<Pending> pending_;
    bool resolving_ = false;
};

}  // namespace platform::ui
