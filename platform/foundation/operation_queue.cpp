#include "platform/foundation/operation_queue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace {

int effectiveLimit(int requested) {
    if (requested >= 1) return requested;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The queue whose operation the current thread is running, if any.
thread_local const void* currentQueueState = nullptr;

}  // namespace

// Shared by the queue and its worker threads, so that a worker never touches freed memory even
// when the queue goes away while it finishes.
struct OperationQueue::State {
    std::mutex mutex;
    std::condition_variable changed;  // work added, limit raised, operation done, stopping
    std::deque<Operation> waiting;
    int limit = kDefaultMaxConcurrentOperationCount;
    int running = 0;
    int workers = 0;
    int idleWorkers = 0;
    bool stopping = false;

    // Caller holds the lock.
    bool canStartOne() const { return !waiting.empty() && running < effectiveLimit(limit); }

    // Starts workers until every waiting operation that may run has an idle worker to take it,
    // within the limit. Workers stay until the queue ends. Caller holds the lock.
    void ensureWorkers(const std::shared_ptr<State>& self) {
        const int most = effectiveLimit(limit);
        while (static_cast<int>(waiting.size()) > idleWorkers && workers < most) {
            ++workers;
            ++idleWorkers;
            std::thread([self] { self->work(); }).detach();
        }
    }

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || canStartOne(); });
            if (stopping) break;
            Operation operation = std::move(waiting.front());
            waiting.pop_front();
            --idleWorkers;
            ++running;
            lock.unlock();
            currentQueueState = this;
            operation();
            operation = nullptr;  // its captures go before the queue hears it is done
            currentQueueState = nullptr;
            lock.lock();
            --running;
            ++idleWorkers;
            changed.notify_all();
        }
        --idleWorkers;
        --workers;
        changed.notify_all();
    }
};

OperationQueue::OperationQueue() : state_(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() {
    std::unique_lock lock(state_->mutex);
    state_->waiting.clear();
    if (currentQueueState != state_.get()) {
        state_->changed.wait(lock, [this] { return state_->running == 0; });
    }
    state_->stopping = true;
    state_->changed.notify_all();
}

void OperationQueue::addOperation(Operation operation) {
    if (!operation) return;
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->waiting.push_back(std::move(operation));
    state_->ensureWorkers(state_);
    state_->changed.notify_all();
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    std::lock_guard lock(state_->mutex);
    state_->limit = count >= 1 ? count : kDefaultMaxConcurrentOperationCount;
    state_->ensureWorkers(state_);
    state_->changed.notify_all();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->limit;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting.size() + static_cast<std::size_t>(state_->running);
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->waiting.empty() && state_->running == 0; });
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard lock(state_->mutex);
    state_->waiting.clear();
    state_->changed.notify_all();
}

}  // namespace platform
