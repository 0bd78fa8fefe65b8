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

    // Work that changes no screen (a registration with a server, usage reports) is counted
    // apart: a driver that waits for the screen to settle does not wait for it, a process that
    // ends does (unseenTotal()). Work started on a thread inside an Unseen scope is unseen, and
    // so is the work that it starts in turn (background jobs carry the mark to their thread).
    class Unseen {
      public:
        Unseen();
        ~Unseen();
        Unseen(const Unseen&) = delete;
        Unseen& operator=(const Unseen&) = delete;

        // Whether work started on this thread now is unseen.
        static bool current();

      private:
        bool previous_;
    };

    // Begin and end on the same thread (a Scope may end elsewhere).
    static void begin(Kind kind);
    // An end without a begin is ignored (the count never goes below zero).
    static void end(Kind kind);
    static void begin(Kind kind, bool unseen);
    static void end(Kind kind, bool unseen);
    // Counts of the work that may change a screen.
    static int count(Kind kind);
    // The sum over every kind.
    static int total();
    // The sum over every kind of the unseen work.
    static int unseenTotal();

    // Counts one piece of work for as long as it lives, seen or unseen as the thread that made
    // it. Move-only.
    class Scope {
      public:
        explicit Scope(Kind kind) : kind_(kind), unseen_(Unseen::current()) {
            begin(kind, unseen_);
        }
        ~Scope() {
            if (active_) end(kind_, unseen_);
        }
        Scope(Scope&& other) noexcept
            : kind_(other.kind_), unseen_(other.unseen_), active_(other.active_) {
            other.active_ = false;
        }
        Scope& operator=(Scope&&) = delete;
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        bool unseen() const { return unseen_; }

      private:
        Kind kind_;
        bool unseen_;
        bool active_ = true;
    };

    // A shareable scope, for closures that must stay copyable (std::function).
    static std::shared_ptr<Scope> token(Kind kind) { return std::make_shared<Scope>(kind); }
};

}  // namespace platform
