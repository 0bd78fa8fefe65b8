#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ui/photo_album_view_request.h"

namespace platform::ui {

// Runs PhotoAlbumViewRequests, at most maxConcurrentOperationCount() at a time. Waiting requests
// start by priority (higher first), equal priorities in the order they were added; a request
// that finishes, fails or is cancelled makes room for the next at once.
//
// The queue holds its requests until they leave it; destroying the queue cancels them.
// Main thread only.
class PhotoAlbumViewRequestQueue {
  public:
    // No limit.
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    PhotoAlbumViewRequestQueue();
    ~PhotoAlbumViewRequestQueue();
    PhotoAlbumViewRequestQueue(const PhotoAlbumViewRequestQueue&) = delete;
    PhotoAlbumViewRequestQueue& operator=(const PhotoAlbumViewRequestQueue&) = delete;

    // The process's queue for image loads that bring no queue of their own.
    static PhotoAlbumViewRequestQueue& shared();

    // Adds a request that is ready (not started, not cancelled, in no queue); others are
    // ignored.
    void addOperation(const PhotoAlbumViewRequestPtr& request);

    // A count below 1 means no limit. Raising the limit starts waiting requests at once;
    // lowering it lets running ones finish.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    // The requests in the queue: the running ones in the order they started, then the waiting
    // ones in the order they will start.
    std::vector<PhotoAlbumViewRequestPtr> operations() const;
    std::size_t operationCount() const;
    std::size_t executingCount() const;

    // Cancels every request in the queue.
    void cancelAllOperations();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::ui
