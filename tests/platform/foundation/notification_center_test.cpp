/*
 * Exercises NotificationCenter. Observers register under an object pointer and a name, and a post
 * of that name calls them at once, on the posting thread, in registration order. Removal works by
 * object, can be limited to one name, and may happen inside a callback or on another thread while
 * posts run. The fixture's record helper builds callbacks that append a label to calls, so most
 * tests check delivery as a list of labels.
 */
#include "platform/foundation/notification_center.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using platform::Notification;
using platform::NotificationCenter;
using ::testing::ElementsAre;

// Each test uses a centre of its own, so no observer leaks into another test.
class NotificationCenterTest : public ::testing::Test {
  protected:
    NotificationCenter center;
    std::vector<std::string> calls;

    // The label is captured by value, so it lives as long as the callback; this is captured so
    // appends reach the fixture's calls vector.
    NotificationCenter::Callback record(std::string entry) {
        return [this, entry](const Notification&) { calls.push_back(entry); };
    }
};

TEST_F(NotificationCenterTest, DeliversOnThePostingThreadInRegistrationOrder) {
    int a = 0, b = 0, c = 0;
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    int seenValue = 0;
    const void* seenObject = nullptr;
    // Builds one callback per label. Each one records its label, the calling thread, the posted
    // object and the int stored under "count" in userInfo.
    const auto observer = [&](std::string entry) {
        return [&, entry](const Notification& n) {
            order.push_back(entry);
            threads.push_back(std::this_thread::get_id());
            seenObject = n.object;
            // any_cast<int> matches because the poster stores the literal 7, which is an int; a
            // value of another type would make it throw std::bad_any_cast.
            if (auto it = n.userInfo.find("count"); it != n.userInfo.end())
                seenValue = std::any_cast<int>(it->second);
        };
    };
    // b registers before a, so the expected order b, a, c follows registration and not object
    // address; a's "other" observation must stay silent for "changed".
    center.addObserver(&b, "changed", observer("b"));
    center.addObserver(&a, "changed", observer("a"));
    center.addObserver(&a, "other", observer("a-other"));
    center.addObserver(&c, "changed", observer("c"));

    std::thread::id poster;
    // The post comes from a thread of its own, and its id is compared with the ids the callbacks
    // saw, which shows callbacks run on the poster. join also makes the callbacks' writes visible
    // before the checks.
    std::thread([&] {
        poster = std::this_thread::get_id();
        Notification n;
        n.name = "changed";
        // The object is &c, yet all three "changed" observers fire, so the object is handed to
        // callbacks without filtering who hears the post.
        n.object = &c;
        n.userInfo["count"] = 7;
        center.post(n);
    }).join();

    EXPECT_THAT(order, ElementsAre("b", "a", "c"));
    EXPECT_THAT(threads, ElementsAre(poster, poster, poster));
    EXPECT_EQ(seenObject, &c);
    EXPECT_EQ(seenValue, 7);
}

TEST_F(NotificationCenterTest, RemovingAnObserverRemovesEveryObservationOfIt) {
    int a = 0, b = 0;
    center.addObserver(&a, "one", record("a-one"));
    center.addObserver(&a, "two", record("a-two"));
    // a now holds two "one" entries and a "two" entry; removeObserver(&a) must drop all three.
    center.addObserver(&a, "one", record("a-one-again"));
    center.addObserver(&b, "one", record("b-one"));

    center.removeObserver(&a);
    center.post("one");
    center.post("two");
    EXPECT_THAT(calls, ElementsAre("b-one"));
}

TEST_F(NotificationCenterTest, RemovingOneNameKeepsTheObserversOtherNames) {
    int a = 0;
    center.addObserver(&a, "one", record("a-one"));
    center.addObserver(&a, "two", record("a-two"));

    center.removeObserver(&a, "one");
    center.post("one");
    center.post("two");
    EXPECT_THAT(calls, ElementsAre("a-two"));
}

// Many observers of several names, removed in an order unlike the one they came in: the rest
// keep their registration order, and an observer added again comes last.
TEST_F(NotificationCenterTest, RemovalsFromAManyObserverCentreKeepTheOthersInOrder) {
    constexpr int kObservers = 300;
    std::vector<int> observers(kObservers);
    for (int i = 0; i < kObservers; ++i) {
        center.addObserver(&observers[i], "list", record(std::to_string(i)));
        center.addObserver(&observers[i], "other", record("other"));
    }
    // Counting down and removing every i not divisible by 3 leaves 0, 3, 6, ..., 297, which is 100
    // observers, still in their first order.
    for (int i = kObservers - 1; i >= 0; --i)
        if (i % 3 != 0) center.removeObserver(&observers[i]);
    // Only observer 3's "list" entry goes; its "other" entry stays, which the second post below
    // counts.
    center.removeObserver(&observers[3], "list");
    // Observer 1 was fully removed above, so this is a new registration and must come after every
    // survivor.
    center.addObserver(&observers[1], "list", record("again"));

    center.post("list");
    std::vector<std::string> expected;
    for (int i = 0; i < kObservers; i += 3)
        if (i != 3) expected.push_back(std::to_string(i));
    expected.push_back("again");
    EXPECT_EQ(calls, expected);

    calls.clear();
    center.post("other");  // observer 3 still hears its other name
    // kObservers / 3 = 100: the survivors 0, 3, ..., 297, including 3, which kept "other".
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(kObservers / 3));
}

TEST_F(NotificationCenterTest,
       ObserverRemovedWhileAnotherThreadPostsIsNeverCalledAfterRemovalReturns) {
    int observer = 0;
    std::atomic<int> delivered{0};
    std::atomic<bool> removalReturned{false};
    std::atomic<int> lateCalls{0};
    std::atomic<bool> removeNow{false};
    // Checks removalReturned both at the start and at the end of each call, so a call that begins
    // or is still running after removeObserver returned counts as late.
    center.addObserver(&observer, "tick", [&](const Notification&) {
        if (removalReturned.load()) ++lateCalls;
        if (++delivered == 50) {
            // Removal starts while this call is running; it must wait for the call to end, so
            // removalReturned stays false for the whole (few milliseconds) wait.
            removeNow = true;
            // This wait is bounded. If removeObserver did not wait for this running call,
            // removalReturned would turn true within the 5 ms and the check after the if would
            // count a late call.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
            while (!removalReturned.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        if (removalReturned.load()) ++lateCalls;
    });

    // Posts until 2000 posts were made after the removal returned (bounded in any case).
    std::thread poster([&] {
        int afterRemoval = 0;
        for (int i = 0; i < 1'000'000 && afterRemoval < 2000; ++i) {
            // The flag is read before post, so a post counted in afterRemoval began after removal
            // had returned.
            const bool removed = removalReturned.load();
            center.post("tick");
            if (removed) ++afterRemoval;
        }
    });
    while (!removeNow.load()) std::this_thread::yield();
    center.removeObserver(&observer);
    removalReturned = true;
    poster.join();

    EXPECT_EQ(lateCalls.load(), 0);
}

TEST_F(NotificationCenterTest, ObserverMayRemoveItselfFromItsOwnCallback) {
    int a = 0, b = 0;
    center.addObserver(&a, "tick", [&](const Notification&) {
        calls.push_back("a");
        // Removing itself mid-call must not disturb this post's delivery to b, and the second post
        // reaches only b.
        center.removeObserver(&a);
    });
    center.addObserver(&b, "tick", record("b"));

    center.post("tick");
    center.post("tick");
    EXPECT_THAT(calls, ElementsAre("a", "b", "b"));
}

TEST_F(NotificationCenterTest, ObserverRemovedByAnEarlierCallbackOfTheSamePostIsNotCalled) {
    int a = 0, b = 0;
    center.addObserver(&a, "tick", [&](const Notification&) {
        calls.push_back("a");
        // b is registered after a, so within this same post b is still ahead; it must be skipped
        // because a has already removed it.
        center.removeObserver(&b);
    });
    center.addObserver(&b, "tick", record("b"));

    center.post("tick");
    EXPECT_THAT(calls, ElementsAre("a"));
}

TEST_F(NotificationCenterTest, CallbackMayPostAndAddObservers) {
    int a = 0, b = 0;
    center.addObserver(&a, "outer", [&](const Notification&) {
        calls.push_back("outer");
        // Adding an observer and posting from inside a callback must not deadlock, and the nested
        // post delivers to the new observer before the outer post returns.
        center.addObserver(&b, "inner", record("inner"));
        center.post("inner");
    });
    center.post("outer");
    EXPECT_THAT(calls, ElementsAre("outer", "inner"));
}

TEST(NotificationCenterDefault, IsOneSharedCentre) {
    // defaultCenter hands out the same object on every call.
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
