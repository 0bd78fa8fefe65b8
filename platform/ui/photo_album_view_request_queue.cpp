/*
 * Keeps the running and waiting requests of one queue in a State that each request's hook reaches
 * through a weak pointer, so a hook firing after the queue is destroyed does nothing. addOperation
 * installs the hook, inserts the request by priority and calls startWaiting. startWaiting moves
 * requests from the front of waiting into running while there is room and starts them. When a
 * request finishes, fails or is cancelled, its hook removes it from both lists and refills the
 * freed slots.
 */
#include "platform/ui/photo_album_view_request_queue.h"

#include <algorithm>

namespace platform::ui {

struct PhotoAlbumViewRequestQueue::State : std::enable_shared_from_this<State> {
    int maxConcurrent = kDefaultMaxConcurrentOperationCount;
    std::vector<PhotoAlbumViewRequestPtr> running;
    // In start order.
    std::vector<PhotoAlbumViewRequestPtr> waiting;

    bool hasRoom() const {
        // A limit below 1 means no limit. Example: with a limit of 2 and two running, this is
        // false and new requests wait.
        return maxConcurrent < 1 || running.size() < static_cast<std::size_t>(maxConcurrent);
    }

    void startWaiting() {
        while (hasRoom() && !waiting.empty()) {
            // The request is moved into running before start(), so its hook finds it there
            // whenever it fires.
            PhotoAlbumViewRequestPtr next = waiting.front();
            waiting.erase(waiting.begin());
            running.push_back(next);
            next->start();
        }
    }

    void remove(PhotoAlbumViewRequest& request) {
        const auto same = [&request](const PhotoAlbumViewRequestPtr& r) {
            return r.get() == &request;
        };
        // Both lists are searched because a cancelled request may still be waiting. Erasing can
        // drop the queue's last reference, which is why cancel() keeps one itself.
        running.erase(std::remove_if(running.begin(), running.end(), same), running.end());
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(), same), waiting.end());
        startWaiting();
    }
};

PhotoAlbumViewRequestQueue::PhotoAlbumViewRequestQueue() : state_(std::make_shared<State>()) {}

PhotoAlbumViewRequestQueue::~PhotoAlbumViewRequestQueue() {
    cancelAllOperations();
}

PhotoAlbumViewRequestQueue& PhotoAlbumViewRequestQueue::shared() {
    static PhotoAlbumViewRequestQueue queue;
    return queue;
}

void PhotoAlbumViewRequestQueue::addOperation(const PhotoAlbumViewRequestPtr& request) {
    if (!request || request->isCancelled() ||
        request->state_ != PhotoAlbumViewRequest::State::Ready || request->done_)
        return;
    std::weak_ptr<State> weak = state_;
    request->setQueueHook([weak](PhotoAlbumViewRequest& done) {
        if (auto state = weak.lock()) state->remove(done);
    });
    // After the last waiting request of the same or a higher priority.
    auto& waiting = state_->waiting;
    auto place =
        std::find_if(waiting.begin(), waiting.end(), [&request](const PhotoAlbumViewRequestPtr& r) {
            // The strict comparison finds the first lower-priority entry. Example: with waiting
            // Normal, Normal, Low, a new Normal lands between the second Normal and Low.
            return static_cast<int>(r->queuePriority()) <
                   static_cast<int>(request->queuePriority());
        });
    waiting.insert(place, request);
    state_->startWaiting();
}

void PhotoAlbumViewRequestQueue::setMaxConcurrentOperationCount(int count) {
    // Every count below 1 is stored as -1, so maxConcurrentOperationCount() never reports 0.
    state_->maxConcurrent = count < 1 ? kDefaultMaxConcurrentOperationCount : count;
    state_->startWaiting();
}

int PhotoAlbumViewRequestQueue::maxConcurrentOperationCount() const {
    return state_->maxConcurrent;
}

std::vector<PhotoAlbumViewRequestPtr> PhotoAlbumViewRequestQueue::operations() const {
    std::vector<PhotoAlbumViewRequestPtr> all = state_->running;
    all.insert(all.end(), state_->waiting.begin(), state_->waiting.end());
    return all;
}

std::size_t PhotoAlbumViewRequestQueue::operationCount() const {
    return state_->running.size() + state_->waiting.size();
}

std::size_t PhotoAlbumViewRequestQueue::executingCount() const {
    return state_->running.size();
}

void PhotoAlbumViewRequestQueue::cancelAllOperations() {
    // Waiting ones first, so that cancelling a running one starts nothing new.
    std::vector<PhotoAlbumViewRequestPtr> waiting = state_->waiting;
    for (const auto& request : waiting) request->cancel();
    std::vector<PhotoAlbumViewRequestPtr> running = state_->running;
    for (const auto& request : running) request->cancel();
}

}  // namespace platform::ui
