/*
 * Turns scripted gestures and keystrokes into calls on a TouchSession and on the window's first
 * responder. Each gesture method reduces to touchDown, touchMove, touchUp or touchCancel, which
 * number the touches, keep them in touches_ and forward each phase to the open session. touchDown
 * opens a session on the current window when none is open, and a session opened that way closes
 * itself once no finger is down; beginSession instead keeps a session open until endSession. The
 * key methods look up the first responder on each call and act only when it is a KeyInput.
 */
#include "platform/ui/touch_driver.h"

#include "platform/foundation/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/key_input.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "platform/ui/touch.h"
#include "platform/ui/touch_session.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

// The byte length of the UTF-8 sequence that starts with `lead` (1 for stray bytes).
std::size_t sequenceLength(unsigned char lead) {
    // Lead bytes 0xF0–0xF4 start four-byte sequences, 0xE0–0xEF three-byte ones and 0xC2–0xDF
    // two-byte ones. Any other byte counts as one, so a malformed string still advances.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

TouchDriver::TouchDriver(std::shared_ptr<Window> window) : fixedWindow_(std::move(window)) {}

TouchDriver::~TouchDriver() = default;

std::shared_ptr<Window> TouchDriver::window() const {
    // A fixed window wins. Otherwise the key window is asked anew on each call, so a driver built
    // without a window follows key window changes.
    return fixedWindow_ ? fixedWindow_ : Application::shared().keyWindow();
}

void TouchDriver::beginSession() {
    // An open session is left as it is, whether it was held or opened by touchDown, and its
    // heldOpen_ flag does not change.
    if (session_) return;
    auto target = window();
    // With no window nothing opens, and a later touchDown returns 0.
    if (!target) return;
    session_ = std::make_unique<TouchSession>(target);
    heldOpen_ = true;
}

int TouchDriver::touchDown(Point location, int tapCount) {
    if (!session_) {
        auto target = window();
        if (!target) return 0;
        session_ = std::make_unique<TouchSession>(target);
        // A session opened here closes itself when its last touch lifts or is cancelled.
        heldOpen_ = false;
    }
    // The session's own window is used rather than window(), so every touch of one session reaches
    // the same window even if the key window changes meanwhile.
    const auto& target = session_->window();
    // Events arrive on a later turn than the changes before them: pending layout is done.
    target->layoutIfNeeded();
    auto hit = target->hitTest(location);
    auto touch = std::make_shared<Touch>(target, hit, location, tapCount, Clock::now());
    // Numbers start at 1 and only grow, so 0 can mean failure and a finished touch's number is
    // never handed out again by this driver.
    int number = nextTouch_++;
    touches_[number] = touch;
    session_->began(touch);
    return number;
}

void TouchDriver::touchMove(int number, Point location, Point velocity) {
    auto it = touches_.find(number);
    // Unknown or finished numbers are ignored, and so are touches whose session has ended.
    if (it == touches_.end() || !session_) return;
    it->second->update(TouchPhase::Moved, location, Clock::now(), velocity);
    session_->moved(it->second);
}

void TouchDriver::touchUp(int number, Point velocity) {
    auto it = touches_.find(number);
    if (it == touches_.end() || !session_) return;
    auto touch = it->second;
    // The touch is removed before the session sees it end, so touch(number) returns nullptr from
    // inside the callbacks.
    touches_.erase(it);
    // Lifting keeps the last location; only the phase, time and velocity change.
    touch->update(TouchPhase::Ended, touch->locationInWindow(), Clock::now(), velocity);
    session_->ended(touch);
    // ended() runs recognizer and view code that may itself end the session, so session_ is
    // checked again before a self-opened session is closed.
    if (!heldOpen_ && session_ && !session_->anyTouchDown()) endSession();
}

void TouchDriver::touchCancel(int number) {
    auto it = touches_.find(number);
    if (it == touches_.end() || !session_) return;
    auto touch = it->second;
    touches_.erase(it);
    touch->update(TouchPhase::Cancelled, touch->locationInWindow(), Clock::now());
    session_->cancelled(touch);
    if (!heldOpen_ && session_ && !session_->anyTouchDown()) endSession();
}

void TouchDriver::endSession() {
    if (!session_) return;
    // session_ is emptied before finish(), so touch calls made from the callbacks it triggers find
    // no session and return early.
    auto session = std::move(session_);
    heldOpen_ = false;
    touches_.clear();
    session->finish();
}

std::shared_ptr<Touch> TouchDriver::touch(int number) const {
    auto it = touches_.find(number);
    return it == touches_.end() ? nullptr : it->second;
}

Point TouchDriver::centerInWindow(const View& view) const {
    Rect bounds = view.bounds();
    // Example: bounds at origin (0,0) with size 80×40 give the centre (40,20) in the view's own
    // coordinates, which is then converted to window coordinates.
    Point center{bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
    return view.convertPointToView(center, nullptr);
}

std::shared_ptr<View> TouchDriver::tap(Point location) {
    int number = touchDown(location, 1);
    if (number == 0) return nullptr;
    // Read before touchUp, which erases the entry.
    auto hit = touches_[number]->view();
    touchUp(number);
    return hit;
}

std::shared_ptr<View> TouchDriver::tap(const View& view) {
    // Layout runs first so that the view's frame, and with it its centre, is current.
    if (auto w = window()) w->layoutIfNeeded();
    return tap(centerInWindow(view));
}

std::shared_ptr<View> TouchDriver::doubleTap(Point location) {
    // Holding the session open makes both taps one gesture. A recognizer waiting for a second tap
    // sees it before endSession fails the recognizers still waiting.
    beginSession();
    std::shared_ptr<View> hit;
    for (int count = 1; count <= 2; ++count) {
        int number = touchDown(location, count);
        // With no window the first touchDown returns 0, the loop stops and nullptr is returned.
        if (number == 0) break;
        hit = touches_[number]->view();
        touchUp(number);
    }
    endSession();
    return hit;
}

std::shared_ptr<View> TouchDriver::doubleTap(const View& view) {
    if (auto w = window()) w->layoutIfNeeded();
    return doubleTap(centerInWindow(view));
}

std::shared_ptr<View> TouchDriver::strokeAndLift(Point start, const std::vector<PanStep>& moves,
                                                 bool cancel) {
    int number = touchDown(start, 1);
    if (number == 0) return nullptr;
    auto hit = touches_[number]->view();
    for (const auto& step : moves) touchMove(number, step.location, step.velocity);
    if (cancel) {
        touchCancel(number);
    } else {
        // The lift carries the last move's velocity; with no moves it carries zero velocity.
        touchUp(number, moves.empty() ? Point{} : moves.back().velocity);
    }
    return hit;
}

std::shared_ptr<View> TouchDriver::pan(Point start, const std::vector<PanStep>& moves) {
    return strokeAndLift(start, moves, false);
}

std::shared_ptr<View> TouchDriver::panCancelled(Point start, const std::vector<PanStep>& moves) {
    return strokeAndLift(start, moves, true);
}

std::shared_ptr<View> TouchDriver::swipe(Point start, unsigned direction, float distance) {
    float dx = 0, dy = 0;
    // Direction bits combine, so Right with Up gives a diagonal. When Left and Right are both set
    // Left wins, and Down wins over Up the same way.
    if (direction & SwipeDirection::Right) dx = 1;
    if (direction & SwipeDirection::Left) dx = -1;
    if (direction & SwipeDirection::Up) dy = -1;
    if (direction & SwipeDirection::Down) dy = 1;
    // A quick stroke: the distance in a tenth of a second.
    Point velocity{dx * distance * 10, dy * distance * 10};
    std::vector<PanStep> moves;
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        // With distance 100 the moves lie 25, 50, 75 and 100 points from start, each carrying 1000
        // points per second along the stroke.
        float part = distance * static_cast<float>(i) / kSteps;
        moves.push_back({Point{start.x + dx * part, start.y + dy * part}, velocity});
    }
    return strokeAndLift(start, moves, false);
}

bool TouchDriver::typeText(const std::string& text) {
    auto target = window();
    auto responder = target ? target->firstResponder() : nullptr;
    // The cast gives null when there is no window, no first responder, or a responder that is not
    // a KeyInput; nothing is typed then and the method returns false.
    auto* input = dynamic_cast<KeyInput*>(responder.get());
    if (!input) return false;
    for (std::size_t i = 0; i < text.size();) {
        // The length is clamped to what remains, so a truncated last sequence is sent as the bytes
        // left. Example: "é\n" sends one two-byte insertText, then insertReturn.
        std::size_t length =
            std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        std::string character = text.substr(i, length);
        i += length;
        if (character == "\n") {
            input->insertReturn();
        } else {
            input->insertText(character);
        }
    }
    return true;
}

bool TouchDriver::pressBackspace(int times) {
    auto target = window();
    auto responder = target ? target->firstResponder() : nullptr;
    auto* input = dynamic_cast<KeyInput*>(responder.get());
    if (!input) return false;
    // A count of zero or less deletes nothing but still returns true.
    for (int i = 0; i < times; ++i) input->deleteBackward();
    return true;
}

bool TouchDriver::pressReturn() {
    auto target = window();
    auto responder = target ? target->firstResponder() : nullptr;
    auto* input = dynamic_cast<KeyInput*>(responder.get());
    if (!input) return false;
    input->insertReturn();
    return true;
}

}  // namespace platform::ui
