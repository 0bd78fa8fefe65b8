/*
 * Runs view animations without drawing: the animated changes apply at once, and only their ends
 * (completions and did-stop callbacks) are deferred. Each end goes into one ordered table and is
 * also posted to the main executor. Whichever reaches the end first, the executor or
 * finishPendingAnimations, runs it and removes it, so the other finds nothing. Old-style
 * begin/commit blocks keep a stack of open settings, and a depth counter marks calls made inside
 * an animate closure.
 */
#include "platform/ui/animation.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/main_executor.h"
#include "platform/ui/view.h"

namespace platform::ui {

namespace {

// An open beginAnimations ... commitAnimations block.
struct OldStyleBlock {
    std::string id;
    double duration = kDefaultAnimationDuration;
    double delay = 0;
    std::function<void(const std::string&, bool)> didStop;
};

struct AnimationState {
    int blockDepth = 0;  // nesting of View::animate's animation closures
    std::vector<OldStyleBlock> open;
    // Ends still to run, by due time, then by order of scheduling.
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> pendingEnds;
    // Sequence number that orders ends due at the same time by when they were scheduled.
    std::uint64_t scheduled = 0;
};

AnimationState& state() {
    static AnimationState instance;
    return instance;
}

double seconds(double value) {
    // Negative, infinite and NaN times count as 0: seconds(-1) and seconds(NaN) give 0, while
    // seconds(0.3) gives 0.3.
    return std::isfinite(value) && value > 0 ? value : 0;
}

// Keeps the block depth right even when the animations throw.
struct DepthGuard {
    DepthGuard() { ++state().blockDepth; }
    ~DepthGuard() { --state().blockDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Takes the pending end out before running it, so that it runs once.
void runPendingEnd(std::map<std::pair<double, std::uint64_t>, std::function<void()>>::iterator it) {
    // The entry is erased before the call, because the end may schedule or finish other ends and
    // change the map under the iterator.
    auto end = std::move(it->second);
    state().pendingEnds.erase(it);
    if (end) end();
}

}  // namespace

void scheduleAnimationEnd(double delay, std::function<void()> end) {
    const double wait = seconds(delay);
    const auto key = std::make_pair(Clock::now() + wait, ++state().scheduled);
    state().pendingEnds.emplace(key, std::move(end));
    // The key is captured by value; after finishPendingAnimations or discardPendingAnimations has
    // removed the entry, this later call finds nothing.
    MainExecutor::shared().performAfter(wait, [key] {
        auto& pending = state().pendingEnds;
        if (auto it = pending.find(key); it != pending.end()) runPendingEnd(it);
    });
}

int pendingAnimationCount() {
    return static_cast<int>(state().pendingEnds.size());
}

int finishPendingAnimations() {
    // Bounded, in case ends keep starting new animations for ever.
    constexpr int kMaximumEnds = 10'000;
    int count = 0;
    auto& pending = state().pendingEnds;
    // Always takes the earliest entry, so ends scheduled by an end join in due order. The answer
    // is 10000 when the bound stops the loop with ends still pending.
    while (!pending.empty() && count < kMaximumEnds) {
        runPendingEnd(pending.begin());
        ++count;
    }
    return count;
}

void discardPendingAnimations() {
    state().pendingEnds.clear();
}

void View::animate(double duration, const Animations& animations, AnimationCompletion completion) {
    animate(duration, 0, AnimationOptions::None, animations, std::move(completion));
}

void View::animate(double duration, double delay, unsigned, const Animations& animations,
                   AnimationCompletion completion) {
    if (animations) {
        DepthGuard guard;
        // The changes run synchronously and the options argument is ignored. With a duration of
        // 0.25 and a delay of 0.1, the completion, passed true, is due 0.35 seconds later.
        animations();
    }
    if (!completion) return;
    scheduleAnimationEnd(seconds(delay) + seconds(duration),
                         [completion = std::move(completion)] { completion(true); });
}

void View::beginAnimations(const std::string& animationId) {
    OldStyleBlock block;
    block.id = animationId;
    state().open.push_back(std::move(block));
}

// Settings apply to the innermost open block and are ignored when none is open.
void View::setAnimationDuration(double value) {
    if (!state().open.empty()) state().open.back().duration = seconds(value);
}

void View::setAnimationDelay(double value) {
    if (!state().open.empty()) state().open.back().delay = seconds(value);
}

void View::setAnimationCurve(int) {}

void View::setAnimationDidStop(std::function<void(const std::string&, bool)> callback) {
    if (!state().open.empty()) state().open.back().didStop = std::move(callback);
}

void View::commitAnimations() {
    auto& open = state().open;
    if (open.empty()) return;
    OldStyleBlock block = std::move(open.back());
    open.pop_back();
    // A block without a did-stop callback schedules nothing; with default settings its callback is
    // due 0.2 seconds after commit.
    if (!block.didStop) return;
    scheduleAnimationEnd(
        block.delay + block.duration,
        [id = std::move(block.id), didStop = std::move(block.didStop)] { didStop(id, true); });
}

bool View::isInsideAnimationBlock() {
    return state().blockDepth > 0 || !state().open.empty();
}

}  // namespace platform::ui
