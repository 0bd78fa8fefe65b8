#pragma once

// Constants of the view animations; the functions are View's static members (view.h).

#include <functional>

namespace platform::ui {

// The end of an animation or transition (a completion, a did-stop callback, a controller
// transition's did-calls, a scroll animation's end call): runs on the main executor after
// `seconds` on the installed clock, or earlier through finishPendingAnimations().
// Each end runs once. Main thread only.
void scheduleAnimationEnd(double seconds, std::function<void()> end);
// How many animation ends are still to run.
int pendingAnimationCount();
// Runs every pending animation end now, earliest due first (ends that they schedule in turn
// too), as if their time had passed; the clock does not move. Answers how many ran. The
// simulator's scripts use it: their time moves only when told, and animations finish at once.
int finishPendingAnimations();
// Forgets the pending ends without running them (between tests, with MainExecutor::reset).
void discardPendingAnimations();

// The duration of an old-style animation block that sets none.
inline constexpr double kDefaultAnimationDuration = 0.2;

// Options of View::animate; combine with `|`. Headless, they are accepted and have no effect
// beyond the duration and delay.
struct AnimationOptions {
    enum : unsigned {
        None = 0,
        LayoutSubviews = 1u << 0,
        AllowUserInteraction = 1u << 1,
        BeginFromCurrentState = 1u << 2,
        Repeat = 1u << 3,
        Autoreverse = 1u << 4,
        CurveEaseInOut = 0,
        CurveEaseIn = 1u << 16,
        CurveEaseOut = 2u << 16,
        CurveLinear = 3u << 16,
    };
};

// Curves of View::setAnimationCurve.
struct AnimationCurve {
    enum : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };
};

}  // namespace platform::ui
