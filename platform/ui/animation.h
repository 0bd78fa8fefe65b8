#pragma once

// Constants of the view animations; the functions are View's static members (view.h).

namespace platform::ui {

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
