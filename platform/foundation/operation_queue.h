#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// A queue of closures run on background threads of its own, in the order they were added, at
// most maxConcurrentOperationCount() at a time. Threads are started as operations need them
// (never more than the limit) and end with the queue.
//
// All member functions may be called from any thread, also from inside an operation (which may
// add further operations). Waiting for the queue from inside one of its own operations would
// wait forever and is not allowed. An exception escaping an operation ends the process, as on
// any background thread.
class OperationQueue {
  public:
    using Operation = std::function<void()>;

    // The limit of a new queue: as many operations at once as the machine has cores.
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    // Drops the operations that have not started and waits for the running ones (unless called
    // from one of them).
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(Operation operation);

    // At most `count` operations run at once (a value below 1 means the default). Raising the
    // limit starts waiting operations at once; lowering it lets running ones finish.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    // Operations added and not yet finished (waiting or running).
    std::size_t operationCount() const;

    // Blocks until every operation added so far (and every one they add) has finished or was
    // cancelled.
    void waitUntilAllOperationsAreFinished();

    // Drops every operation that has not started; running ones finish normally.
    void cancelAllOperations();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
