#pragma once

#include <functional>

namespace platform {

// The default-priority global queue: a pool of worker threads running closures concurrently.
class GlobalQueue {
  public:
    static void async(std::function<void()> task);
};

// A detached background thread of its own (the platform's "detach a new thread").
class Thread {
  public:
    static void detach(std::function<void()> task);
};

// Shorthands for the main executor, as the application's code writes them.
void dispatchMainAsync(std::function<void()> task);
void dispatchMainSync(std::function<void()> task);
void dispatchAfter(double seconds, std::function<void()> task);

}  // namespace platform
