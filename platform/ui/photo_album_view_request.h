#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace platform::net {
struct URLError;
class URLLoadTask;
}  // namespace platform::net

namespace platform::ui {

class PhotoAlbumViewRequest;

// Where a request waits in its queue: higher priorities start first, equal ones in the order
// they were added.
enum class PhotoAlbumViewRequestPriority { Low = -4, Normal = 0 };

// Both optional; called on the main executor.
class PhotoAlbumViewRequestDelegate {
  public:
    virtual ~PhotoAlbumViewRequestDelegate() = default;
    // The body is in: request.responseData().
    virtual void requestDidFinish(PhotoAlbumViewRequest&) {}
    // No answer (see net::URLLoader), or an HTTP status of 400 or more (NetworkFailure).
    virtual void requestDidFail(PhotoAlbumViewRequest&, const net::URLError&) {}
};

// The photo viewer's network request: an asynchronous GET of one address through
// net::URLLoader (so the shared URL cache answers first), with a time-out, a tag and a priority.
// It runs in a PhotoAlbumViewRequestQueue, which starts it.
//
// cancel() stops it wherever it is (waiting or running) and it tells its delegate nothing;
// cancelling a finished request does nothing. A request runs once.
//
// Main thread only; the delegate is weak.
class PhotoAlbumViewRequest : public std::enable_shared_from_this<PhotoAlbumViewRequest> {
  public:
    // `timeoutInterval`: seconds the load may stay idle (net::URLRequest::timeoutInterval).
    explicit PhotoAlbumViewRequest(
        std::string url, double timeoutInterval = net::URLRequest::kDefaultTimeoutInterval);
    ~PhotoAlbumViewRequest();
    PhotoAlbumViewRequest(const PhotoAlbumViewRequest&) = delete;
    PhotoAlbumViewRequest& operator=(const PhotoAlbumViewRequest&) = delete;

    const net::URLRequest& request() const { return request_; }
    const std::string& url() const { return request_.url(); }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    PhotoAlbumViewRequestPriority queuePriority() const { return priority_; }
    // Counts while the request waits (set it before adding it to a queue).
    void setQueuePriority(PhotoAlbumViewRequestPriority priority) { priority_ = priority; }

    std::shared_ptr<PhotoAlbumViewRequestDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PhotoAlbumViewRequestDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    bool isExecuting() const { return state_ == State::Executing; }
    bool isFinished() const { return state_ == State::Finished; }
    bool isCancelled() const { return cancelled_; }

    // The answer, once the request finished (or failed with an HTTP status).
    const std::optional<net::URLResponse>& response() const { return response_; }
    const std::string& responseData() const { return data_; }

    void cancel();

  private:
    friend class PhotoAlbumViewRequestQueue;
    enum class State { Ready, Executing, Finished };

    // Called by the queue: `done` runs once when the request leaves the queue (finished, failed
    // or cancelled), before the delegate hears of it.
    void setQueueHook(std::function<void(PhotoAlbumViewRequest&)> done) { done_ = std::move(done); }
    void start();
    void leaveQueue();

    net::URLRequest request_;
    int tag_ = 0;
    PhotoAlbumViewRequestPriority priority_ = PhotoAlbumViewRequestPriority::Normal;
    std::weak_ptr<PhotoAlbumViewRequestDelegate> delegate_;
    State state_ = State::Ready;
    bool cancelled_ = false;
    std::optional<net::URLResponse> response_;
    std::string data_;
    std::shared_ptr<net::URLLoadTask> task_;
    std::function<void(PhotoAlbumViewRequest&)> done_;
};

using PhotoAlbumViewRequestPtr = std::shared_ptr<PhotoAlbumViewRequest>;

}  // namespace platform::ui
