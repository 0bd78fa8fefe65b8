#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class Touch;
class TouchSession;

// Drives touches and keys into a window as a user would, for tests and the simulator.
//
// A gesture (a tap, a double tap, a pan, a swipe, or touches made by hand with touchDown /
// touchMove / touchUp) is one touch session: each touch is hit-tested in the window when it
// goes down; the enabled gesture recognizers of the hit view and its superviews (deepest
// first) whose delegates accept the touch see it first, then the hit view's touches* hooks (or
// the first superview that handles them). When a recognizer that cancels touches in view
// recognizes, those views get touchesCancelled and nothing more of those touches. When the
// session ends (the last finger lifts, for the gestures below), recognizers still waiting
// fail, as they would once their time ran out, and every recognizer is reset.
//
// Locations are window coordinates. Timestamps come from the installed clock.
class TouchDriver {
  public:
    // A move of a pan: where the finger is and how fast it goes (points per second, window
    // coordinates).
    struct PanStep {
        Point location;
        Point velocity;
    };

    // nullptr: the application's key window, looked up at each gesture.
    explicit TouchDriver(std::shared_ptr<Window> window = nullptr);
    ~TouchDriver();
    TouchDriver(const TouchDriver&) = delete;
    TouchDriver& operator=(const TouchDriver&) = delete;

    // A single tap; returns the view hit (nullptr when the point hits nothing).
    std::shared_ptr<View> tap(Point location);
    // A tap on the centre of `view` (which must be in the window).
    std::shared_ptr<View> tap(const View& view);
    // Two taps at one place (tap counts 1 and 2) in one session.
    std::shared_ptr<View> doubleTap(Point location);
    std::shared_ptr<View> doubleTap(const View& view);
    // A finger down at `start`, moved through `moves`, and lifted at the last move's location
    // with its velocity (an empty list lifts at `start`).
    std::shared_ptr<View> pan(Point start, const std::vector<PanStep>& moves);
    // A finger that is down at `start`, moves, and is cancelled by the system.
    std::shared_ptr<View> panCancelled(Point start, const std::vector<PanStep>& moves);
    // A quick stroke of `distance` points in one direction (SwipeDirection), in four moves.
    std::shared_ptr<View> swipe(Point start, unsigned direction, float distance = 100);

    // Touches by hand. touchDown starts a session when none is open and answers the touch's
    // number (0 when there is no window); such a session ends when its last touch lifts or is
    // cancelled. A session opened with beginSession() stays open until endSession(), so that
    // several touches make one gesture (the taps of a double tap).
    void beginSession();
    int touchDown(Point location, int tapCount = 1);
    void touchMove(int touch, Point location, Point velocity = {});
    void touchUp(int touch, Point velocity = {});
    void touchCancel(int touch);
    // Ends the open session: still-possible recognizers fail, all are reset.
    void endSession();
    // The touch by its number (nullptr when unknown or finished).
    std::shared_ptr<Touch> touch(int touch) const;

    // Keys for the first responder of the window (a text field or text view). Each character
    // is one keystroke through the delegate. Answers false when no key input is first
    // responder.
    bool typeText(const std::string& text);
    bool pressBackspace(int times = 1);
    bool pressReturn();

    // The window the driver works on now.
    std::shared_ptr<Window> window() const;

  private:
    std::shared_ptr<View> strokeAndLift(Point start, const std::vector<PanStep>& moves,
                                        bool cancel);
    Point centerInWindow(const View& view) const;

    std::shared_ptr<Window> fixedWindow_;
    std::unique_ptr<TouchSession> session_;
    bool heldOpen_ = false;
    std::map<int, std::shared_ptr<Touch>> touches_;
    int nextTouch_ = 1;
};

}  // namespace platform::ui
