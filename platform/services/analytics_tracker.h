#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::services {

// What the application asks of a usage-analytics tracker. Reports are fire-and-forget: none of
// these calls waits for the network or reports a failure to send.
class AnalyticsTracking {
  public:
    virtual ~AnalyticsTracking() = default;

    // Starts (or restarts) tracking for an account of the analytics service; what was collected
    // is sent every `dispatchPeriodSeconds` (no automatic sending when it is not above zero).
    virtual void startTracker(const std::string& account, double dispatchPeriodSeconds) = 0;
    // Sets a custom variable sent with every later batch. Indices 1 to 5; false (and nothing
    // set) for any other index.
    virtual bool setCustomVariable(int index, const std::string& name,
                                   const std::string& value) = 0;
    virtual void trackPageview(const std::string& name) = 0;
    virtual void trackEvent(const std::string& category, const std::string& action,
                            const std::string& label, std::int64_t value) = 0;
};

// The body of one batch: form fields in the order they are sent.
using HitFields = std::vector<std::pair<std::string, std::string>>;

// Delivers one batch to the collector. Runs on a background thread and may block there; true
// when the collector took the batch (answered 2xx).
class HitSender {
  public:
    virtual ~HitSender() = default;
    virtual bool send(const std::string& collectorUrl, const HitFields& fields) = 0;
};

// The sender over the platform's HTTP client: one form POST per batch.
class HttpHitSender : public HitSender {
  public:
    bool send(const std::string& collectorUrl, const HitFields& fields) override;
};

// The real tracker. Hits are kept in memory (not across launches); every dispatch period the
// main executor's timer takes the whole batch and hands it to a background thread, which sends
// it as one form POST to the collector named by the bundle's info value
// "analyticsCollectorUrl". A batch that cannot be sent is dropped. While a batch is still on
// its way the next period sends nothing and the hits wait for the following one. At most
// kMaxQueuedHits hits wait; beyond that the oldest are dropped.
//
// Batch body (application/x-www-form-urlencoded, in this order; a name may repeat):
//   tid=<account>
//   cn<i>=<name> cv<i>=<value>           for each custom variable, by index
//   then per hit, in the order tracked:
//     t=pageview dp=<page name>
//     t=event    ec=<category> ea=<action> el=<label> ev=<integer value>
// A collector reads the hits as groups, each starting at a "t" field.
//
// All member functions may be called from any thread; none of them blocks on the network.
class AnalyticsTracker : public AnalyticsTracking {
  public:
    static constexpr std::size_t kMaxQueuedHits = 1000;

    // The tracker the application reports to: the installed one, else a process-wide real
    // tracker made on first use (sending through HttpHitSender).
    static std::shared_ptr<AnalyticsTracking> shared();
    // Installs the tracker returned by shared() (nullptr: back to the real one).
    static void install(std::shared_ptr<AnalyticsTracking> tracker);

    // `collectorUrl`: where batches go; without it the bundle's "analyticsCollectorUrl" is read
    // at each dispatch (a missing or empty value drops the batch).
    explicit AnalyticsTracker(std::shared_ptr<HitSender> sender,
                              std::optional<std::string> collectorUrl = std::nullopt);
    // Stops the timer. A batch already on its way still completes in the background.
    ~AnalyticsTracker() override;
    AnalyticsTracker(const AnalyticsTracker&) = delete;
    AnalyticsTracker& operator=(const AnalyticsTracker&) = delete;

    void startTracker(const std::string& account, double dispatchPeriodSeconds) override;
    bool setCustomVariable(int index, const std::string& name, const std::string& value) override;
    void trackPageview(const std::string& name) override;
    void trackEvent(const std::string& category, const std::string& action,
                    const std::string& label, std::int64_t value) override;

    // Stops automatic sending; hits are still collected.
    void stopTracker();
    // Hands the waiting hits to a background thread now. False when nothing was handed over
    // (no hits, the tracker not started, or a batch still on its way).
    bool dispatch();

    std::size_t queuedHitCount() const;
    // Whether a batch is on its way.
    bool isSending() const;

  private:
    struct State;
    static bool dispatchBatch(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

// A tracker double that records every call, for tests of the application's reports.
class RecordingAnalyticsTracker : public AnalyticsTracking {
  public:
    struct Start {
        std::string account;
        double dispatchPeriodSeconds = 0;
    };
    struct CustomVariable {
        int index = 0;
        std::string name;
        std::string value;
        bool operator==(const CustomVariable&) const = default;
    };
    struct Event {
        std::string category;
        std::string action;
        std::string label;
        std::int64_t value = 0;
        bool operator==(const Event&) const = default;
    };

    void startTracker(const std::string& account, double dispatchPeriodSeconds) override;
    bool setCustomVariable(int index, const std::string& name, const std::string& value) override;
    void trackPageview(const std::string& name) override;
    void trackEvent(const std::string& category, const std::string& action,
                    const std::string& label, std::int64_t value) override;

    std::vector<Start> starts() const;
    std::vector<CustomVariable> customVariables() const;
    std::vector<std::string> pageviews() const;
    std::vector<Event> events() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Start> starts_;
    std::vector<CustomVariable> customVariables_;
    std::vector<std::string> pageviews_;
    std::vector<Event> events_;
};

}  // namespace platform::services
