#pragma once

namespace platform::simulator {

// Whether the application has settled: no background work, request or transfer is counted
// (platform::Activity), nothing is ready on the main executor and no animation end is pending.
// Runs the main executor's ready tasks while it looks. Main thread only.
bool isIdle();

// How pending animations end while settling.
enum class AnimationEnds {
    AtOnce,      // finished at once (finishPendingAnimations): the clock does not move
    InRealTime,  // waited for: their time passes on the real clock
};

// Serves the main executor until the application is idle, or until `timeoutSeconds` of real
// time have passed. Answers whether it became idle. Main thread only.
bool settle(double timeoutSeconds, AnimationEnds animations);

}  // namespace platform::simulator
