/*
 * Runs one asynchronous load through net::URLLoader and reports how it ended. start() moves the
 * request from Ready to Executing. The completion moves it to Finished, stores the response and
 * body, calls the queue hook and then tells the delegate. cancel() drops the task and calls the
 * same hook but tells the delegate nothing.
 */
#include "platform/ui/photo_album_view_request.h"

#include <utility>

#include "platform/net/url_loader.h"

namespace platform::ui {

PhotoAlbumViewRequest::PhotoAlbumViewRequest(std::string url, double timeoutInterval)
    : request_(std::move(url), net::URLRequestCachePolicy::UseProtocolCachePolicy,
               timeoutInterval) {}

PhotoAlbumViewRequest::~PhotoAlbumViewRequest() {
    if (task_) task_->cancel();
}

void PhotoAlbumViewRequest::start() {
    if (state_ != State::Ready || cancelled_) return;
    state_ = State::Executing;
    // The callback holds only a weak pointer. A request destroyed during the load, or one never
    // owned by a shared_ptr, has its result dropped.
    std::weak_ptr<PhotoAlbumViewRequest> weak = weak_from_this();
    task_ = net::URLLoader::loadAsync(request_, [weak](net::URLLoadResult result) {
        auto self = weak.lock();
        if (!self || self->cancelled_ || self->state_ != State::Executing) return;
        self->state_ = State::Finished;
        self->task_.reset();
        self->response_ = std::move(result.response);
        std::optional<net::URLError> error = std::move(result.error);
        // Example: status 404 with no loader error becomes NetworkFailure "HTTP status 404". data_
        // then stays empty while response_ keeps the answer.
        if (!error && self->response_ && self->response_->statusCode() >= 400) {
            error = net::URLError{net::URLErrorCode::NetworkFailure,
                                  "HTTP status " + std::to_string(self->response_->statusCode())};
        }
        if (!error) self->data_ = std::move(result.data);
        // The hook runs before the delegate, so a delegate that adds requests already finds the
        // freed slot.
        self->leaveQueue();
        auto delegate = self->delegate();
        if (!delegate) return;
        if (error)
            delegate->requestDidFail(*self, *error);
        else
            delegate->requestDidFinish(*self);
    });
}

void PhotoAlbumViewRequest::cancel() {
    if (cancelled_ || state_ == State::Finished) return;
    auto keepAlive = weak_from_this().lock();  // the queue may hold the last reference
    cancelled_ = true;
    if (task_) task_->cancel();
    task_.reset();
    leaveQueue();
}

void PhotoAlbumViewRequest::leaveQueue() {
    // Clearing done_ before the call means a later cancel() or a second completion finds no hook
    // to run.
    auto done = std::exchange(done_, nullptr);
    if (done) done(*this);
}

}  // namespace platform::ui
