/*
 * Collects analytics hits and sends them in batches. trackPageview and trackEvent queue field
 * lists in a shared State, capped at kMaxQueuedHits with the oldest dropped first. dispatchBatch
 * merges the queued hits with the account and the custom variables into one field list, which a
 * detached thread hands to the HitSender; the sending flag allows only one batch in flight.
 * startTracker sets the account and can schedule a repeating main-executor timer that reaches
 * State through a weak pointer. shared() returns the installed tracker or a lazily made HTTP
 * fallback, and RecordingAnalyticsTracker only records calls so they can be inspected.
 */
#include "platform/services/analytics_tracker.h"

#include <deque>
#include <exception>
#include <map>

#include "platform/foundation/activity.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/process_reset.h"
#include "platform/net/http_client.h"

namespace platform::services {

namespace {

// Custom variables use slots 1 to 5 inclusive; setCustomVariable rejects every other index.
constexpr int kFirstCustomVariableIndex = 1;
constexpr int kLastCustomVariableIndex = 5;
constexpr const char* kCollectorUrlKey = "analyticsCollectorUrl";

bool isCustomVariableIndex(int index) {
    return index >= kFirstCustomVariableIndex && index <= kLastCustomVariableIndex;
}

// The tracker that shared() returns. Never destroyed: the real tracker owns a main-executor
// timer, and tearing it down during static destruction could reach an executor already gone.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<AnalyticsTracking> installed;
    // Made on the first shared() call when nothing is installed, and kept, so install(nullptr)
    // brings back the same fallback tracker.
    std::shared_ptr<AnalyticsTracking> fallback;
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

}  // namespace

// ---- HttpHitSender ------------------------------------------------------------------------

bool HttpHitSender::send(const std::string& collectorUrl, const HitFields& fields) {
    platform::net::HttpClient client;
    auto response = client.postFormResponse(collectorUrl, fields);
    // Both no answer and a non-2xx status count as a failure; dispatchBatch ignores the result
    // either way.
    return response && response->status >= 200 && response->status < 300;
}

// ---- AnalyticsTracker ---------------------------------------------------------------------

struct AnalyticsTracker::State {
    std::shared_ptr<HitSender> sender;
    std::optional<std::string> collectorUrl;

    mutable std::mutex mutex;
    std::optional<std::string> account;  // set once started
    std::map<int, std::pair<std::string, std::string>> customVariables;
    std::deque<HitFields> hits;
    std::shared_ptr<platform::Timer> timer;
    // True while a batch is with a sender thread; every dispatch until then returns false and
    // leaves the hits queued.
    bool sending = false;

    void enqueue(HitFields hit) {
        std::lock_guard lock(mutex);
        // Hits are queued even before startTracker; past kMaxQueuedHits the oldest ones go first.
        hits.push_back(std::move(hit));
        while (hits.size() > kMaxQueuedHits) hits.pop_front();
    }
};

// Takes the waiting hits and hands them to a background thread. Never blocks the caller.
bool AnalyticsTracker::dispatchBatch(const std::shared_ptr<State>& state) {
    std::string url;
    // The URL given to the constructor wins over the bundle's info value. A missing info key gives
    // an empty URL, so the batch is dropped.
    if (state->collectorUrl) {
        url = *state->collectorUrl;
    } else {
        url = platform::Bundle::main().infoValue(kCollectorUrlKey).value_or("");
    }

    HitFields batch;
    {
        std::lock_guard lock(state->mutex);
        // Nothing happens before startTracker, with an empty queue, or while a batch is in flight;
        // queued hits keep waiting in those cases.
        if (!state->account || state->hits.empty() || state->sending) return false;
        if (url.empty()) {  // nowhere to send: the batch is dropped
            state->hits.clear();
            return false;
        }
        // Layout: tid first, then cnN/cvN pairs in index order (std::map), then each hit's fields
        // in queue order; two pageviews give t, dp, t, dp.
        batch.emplace_back("tid", *state->account);
        for (const auto& [index, variable] : state->customVariables) {
            batch.emplace_back("cn" + std::to_string(index), variable.first);
            batch.emplace_back("cv" + std::to_string(index), variable.second);
        }
        for (auto& hit : state->hits) {
            for (auto& field : hit) batch.push_back(std::move(field));
        }
        state->hits.clear();
        // Set under the same lock that empties the queue, so two concurrent dispatches cannot both
        // send.
        state->sending = true;
    }

    // A report changes no screen: a driver waiting for the screen does not wait for it.
    platform::Activity::Unseen unseen;
    // The thread holds State through a shared_ptr, so State outlives the tracker until the send
    // ends.
    platform::Thread::detach([state, url = std::move(url), batch = std::move(batch)] {
        try {
            state->sender->send(url, batch);  // failures are ignored: the batch is dropped
        } catch (const std::exception&) {
        }
        // Cleared after any result or caught std::exception, so the next dispatch can send.
        std::lock_guard lock(state->mutex);
        state->sending = false;
    });
    return true;
}

std::shared_ptr<AnalyticsTracking> AnalyticsTracker::shared() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.installed) return r.installed;
    if (!r.fallback) {
        // The fallback has no collector URL of its own, so it reads the bundle's value on each
        // dispatch.
        r.fallback = std::make_shared<AnalyticsTracker>(std::make_shared<HttpHitSender>());
    }
    return r.fallback;
}

void AnalyticsTracker::install(std::shared_ptr<AnalyticsTracking> tracker) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.installed = std::move(tracker);
}

AnalyticsTracker::AnalyticsTracker(std::shared_ptr<HitSender> sender,
                                   std::optional<std::string> collectorUrl)
    : state_(std::make_shared<State>()) {
    state_->sender = std::move(sender);
    state_->collectorUrl = std::move(collectorUrl);
}

AnalyticsTracker::~AnalyticsTracker() {
    // Only the timer stops; a batch in flight finishes on its thread with the State it holds.
    stopTracker();
}

void AnalyticsTracker::startTracker(const std::string& account, double dispatchPeriodSeconds) {
    std::shared_ptr<platform::Timer> oldTimer;
    {
        std::lock_guard lock(state_->mutex);
        state_->account = account;
        oldTimer = std::move(state_->timer);
    }
    // The old timer is invalidated outside the lock, so a restart replaces it instead of adding a
    // second timer.
    if (oldTimer) oldTimer->invalidate();
    // A zero, negative or NaN period schedules no timer; hits then go out only through dispatch().
    if (!(dispatchPeriodSeconds > 0)) return;

    std::weak_ptr<State> weak = state_;
    // The timer holds only a weak pointer, so it does nothing once the tracker's State is gone.
    auto timer = platform::MainExecutor::shared().scheduleRepeating(dispatchPeriodSeconds, [weak] {
        if (auto state = weak.lock()) dispatchBatch(state);
    });
    std::lock_guard lock(state_->mutex);
    state_->timer = std::move(timer);
}

void AnalyticsTracker::stopTracker() {
    std::shared_ptr<platform::Timer> timer;
    {
        std::lock_guard lock(state_->mutex);
        timer = std::move(state_->timer);
    }
    if (timer) timer->invalidate();
}

bool AnalyticsTracker::setCustomVariable(int index, const std::string& name,
                                         const std::string& value) {
    if (!isCustomVariableIndex(index)) return false;
    std::lock_guard lock(state_->mutex);
    // The same index again replaces the name and value sent with later batches.
    state_->customVariables[index] = {name, value};
    return true;
}

void AnalyticsTracker::trackPageview(const std::string& name) {
    state_->enqueue({{"t", "pageview"}, {"dp", name}});
}

void AnalyticsTracker::trackEvent(const std::string& category, const std::string& action,
                                  const std::string& label, std::int64_t value) {
    state_->enqueue({{"t", "event"},
                     {"ec", category},
                     {"ea", action},
                     {"el", label},
                     {"ev", std::to_string(value)}});
}

bool AnalyticsTracker::dispatch() {
    // True means a batch was handed to a sender thread, not that it was delivered.
    return dispatchBatch(state_);
}

std::size_t AnalyticsTracker::queuedHitCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->hits.size();
}

bool AnalyticsTracker::isSending() const {
    std::lock_guard lock(state_->mutex);
    return state_->sending;
}

// ---- RecordingAnalyticsTracker ------------------------------------------------------------

void RecordingAnalyticsTracker::startTracker(const std::string& account,
                                             double dispatchPeriodSeconds) {
    std::lock_guard lock(mutex_);
    starts_.push_back({account, dispatchPeriodSeconds});
}

bool RecordingAnalyticsTracker::setCustomVariable(int index, const std::string& name,
                                                  const std::string& value) {
    std::lock_guard lock(mutex_);
    customVariables_.push_back({index, name, value});
    // Records even a rejected index, but returns what the real tracker would return.
    return isCustomVariableIndex(index);
}

void RecordingAnalyticsTracker::trackPageview(const std::string& name) {
    std::lock_guard lock(mutex_);
    pageviews_.push_back(name);
}

void RecordingAnalyticsTracker::trackEvent(const std::string& category, const std::string& action,
                                           const std::string& label, std::int64_t value) {
    std::lock_guard lock(mutex_);
    events_.push_back({category, action, label, value});
}

std::vector<RecordingAnalyticsTracker::Start> RecordingAnalyticsTracker::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::vector<RecordingAnalyticsTracker::CustomVariable> RecordingAnalyticsTracker::customVariables()
    const {
    std::lock_guard lock(mutex_);
    return customVariables_;
}

std::vector<std::string> RecordingAnalyticsTracker::pageviews() const {
    std::lock_guard lock(mutex_);
    return pageviews_;
}

std::vector<RecordingAnalyticsTracker::Event> RecordingAnalyticsTracker::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void RecordingAnalyticsTracker::clear() {
    std::lock_guard lock(mutex_);
    starts_.clear();
    customVariables_.clear();
    pageviews_.clear();
    events_.clear();
}

namespace {
// A process reset uninstalls any installed tracker; shared() then returns the fallback again.
const platform::ProcessResetRegistrar analyticsTrackerReset([] {
    AnalyticsTracker::install(nullptr);
});
}  // namespace

}  // namespace platform::services
