#include "platform/foundation/notification_center.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <thread>
#include <unordered_map>

namespace platform {

// Delivery and removal.
//
// post() copies the matching registrations under the centre's lock and calls them without any
// lock held, so callbacks may post, add and remove freely. Each registration counts the
// threads inside its callback. removeObserver() marks the registration removed (no call starts
// after that) and then waits until no other thread is inside its callback; calls on the
// removing thread itself (removal from inside the callback, or from a nested post) are not
// waited for.
//
// The limit: a callback must not wait for the thread that removes its observer. If the callback
// runs on thread Y and blocks until thread X does something (for instance it waits for the main
// thread with postAndWait), and X removes that observer meanwhile, X waits for Y and Y for X.
namespace {

struct Registration {
    Registration(const void* o, std::string n, NotificationCenter::Callback c)
        : observer(o), name(std::move(n)), callback(std::move(c)) {}

    const void* const observer;
    const std::string name;
    const NotificationCenter::Callback callback;

    std::mutex mutex;
    std::condition_variable left;         // a thread left the callback
    bool removed = false;                 // guarded by mutex
    std::vector<std::thread::id> inside;  // threads in the callback, guarded by mutex

    // Calls the callback unless the registration was removed.
    void deliver(const Notification& notification) {
        const auto self = std::this_thread::get_id();
        {
            std::lock_guard lock(mutex);
            if (removed) return;
            inside.push_back(self);
        }
        struct Leave {
            Registration& r;
            std::thread::id id;
            ~Leave() {
                {
                    std::lock_guard lock(r.mutex);
                    r.inside.erase(std::find(r.inside.begin(), r.inside.end(), id));
                }
                r.left.notify_all();
            }
        } leave{*this, self};
        callback(notification);
    }

    // Stops further calls and waits for calls running on other threads to end.
    void remove() {
        const auto self = std::this_thread::get_id();
        std::unique_lock lock(mutex);
        removed = true;
        left.wait(lock, [&] {
            return std::all_of(inside.begin(), inside.end(),
                               [&](std::thread::id id) { return id == self; });
        });
    }
};

}  // namespace

// Registrations are kept per name, in registration order, and per observer, so that adding
// and removing one costs the same however many there are (every news item of a long list
// observes; a list that reloads removes and adds them all).
struct NotificationCenter::Impl {
    using NameList = std::list<std::shared_ptr<Registration>>;
    struct Entry {
        std::string name;
        NameList::iterator position;
    };

    std::mutex mutex;
    std::unordered_map<std::string, NameList> byName;
    std::unordered_multimap<const void*, Entry> byObserver;

    void add(std::shared_ptr<Registration> registration) {
        std::lock_guard lock(mutex);
        auto& list = byName[registration->name];
        const void* observer = registration->observer;
        std::string name = registration->name;
        auto position = list.insert(list.end(), std::move(registration));
        byObserver.emplace(observer, Entry{std::move(name), position});
    }

    // Takes out the observer's registrations (of one name, or all) and waits for them to be
    // quiet.
    void remove(const void* observer, const std::string* name) {
        std::vector<std::shared_ptr<Registration>> removed;
        {
            std::lock_guard lock(mutex);
            auto [first, last] = byObserver.equal_range(observer);
            while (first != last) {
                if (name && first->second.name != *name) {
                    ++first;
                    continue;
                }
                auto list = byName.find(first->second.name);
                removed.push_back(std::move(*first->second.position));
                list->second.erase(first->second.position);
                if (list->second.empty()) byName.erase(list);
                first = byObserver.erase(first);
            }
        }
        for (const auto& r : removed) r->remove();
    }
};

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: background threads may post while the process exits.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     Callback callback) {
    if (!callback) return;
    impl_->add(std::make_shared<Registration>(observer, name, std::move(callback)));
}

void NotificationCenter::removeObserver(const void* observer) {
    impl_->remove(observer, nullptr);
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    impl_->remove(observer, &name);
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(impl_->mutex);
        const auto list = impl_->byName.find(notification.name);
        if (list != impl_->byName.end()) matching.assign(list->second.begin(), list->second.end());
    }
    for (const auto& r : matching) r->deliver(notification);
}

void NotificationCenter::post(const std::string& name, const void* object) {
    Notification notification;
    notification.name = name;
    notification.object = object;
    post(notification);
}

}  // namespace platform
