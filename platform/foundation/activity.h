#pragma once

#include <memory>

namespace platform {

// Counts the work of the process that runs outside the main executor, so that a driver (the
// simulator's scripts, tests) can tell when the application has settled: nothing is ready on
// the main executor and no count here is above zero.
//
// Each piece of work is counted from the moment it is handed over until everything it hands
// back to the main executor has been queued there, so "count zero, then main queue empty" is
// a safe test for quiet. All functions may be called from any thread.
class Activity {
  public:
    enum class Kind {
        BackgroundJob,   // a closure on the global queue or a detached thread
        HttpRequest,     // a transfer of an HttpClient
        UrlLoad,         // an asynchronous load of the URL loading system
        QueuedTransfer,  // a started request queue with downloads waiting or running
    };
    static constexpr int kKinds = 4;

    static void begin(Kind kind);
    // An end without a begin is ignored (the count never goes below zero).
    static void end(Kind kind);
    static int count(Kind kind);
    // The sum over every kind.
    static int total();

    // Counts one piece of work for as long as it lives. Move-only.
    class Scope {
      public:
        explicit Scope(Kind kind) : kind_(kind) { begin(kind); }
        ~Scope() {
            if (active_) end(kind_);
        }
        Scope(Scope&& other) noexcept : kind_(other.kind_), active_(other.active_) {
            other.active_ = false;
        }
        Scope& operator=(Scope&&) = delete;
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        Kind kind_;
        bool active_ = true;
    };

    // A shareable scope, for closures that must stay copyable (std::function).
    static std::shared_ptr<Scope> token(Kind kind) { return std::make_shared<Scope>(kind); }
};

}  // namespace platform
