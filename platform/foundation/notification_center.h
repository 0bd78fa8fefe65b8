#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// A posted notification: its name, an optional sender and a table of user values.
struct Notification {
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::any> userInfo;
};

// The default notification centre. Observers register a callback for a name; delivery is
// synchronous on the posting thread, in registration order. Removing an observer while another
// thread posts is safe: after removeObserver() returns, its callbacks are not running and will
// not be called again (unless removal happens from inside one of its own callbacks).
// removeObserver() therefore waits for callbacks running on other threads: a callback must not
// itself wait for the thread that removes its observer (for instance with postAndWait to the main
// thread while the main thread removes it), or both wait forever.
class NotificationCenter {
  public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `observer` identifies the registration for removal (usually `this`).
    void addObserver(const void* observer, const std::string& name, Callback callback);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void post(const Notification& notification);
    void post(const std::string& name, const void* object = nullptr);

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
