#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http_client.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace platform::net {

enum class URLErrorCode {
    BadURL,                 // empty, or not an absolute address with a scheme
    UnsupportedURL,         // a scheme other than http, https and file, or a file:// host
    FileDoesNotExist,       // a file:// address naming no readable regular file
    CannotLoadFromNetwork,  // a cache-only request (ReturnCacheDataDontLoad) the cache missed
    NetworkFailure,         // no complete answer: no connection, time-out, dropped connection
};

struct URLError {
    URLErrorCode code;
    std::string description;  // for logs and error pages; not meant to be parsed
};

// The outcome of one load: a response and its body, or an error. An HTTP error status is an
// answer, not an error (see URLResponse::statusCode).
struct URLLoadResult {
    std::optional<URLResponse> response;  // set when the load succeeded
    std::string data;                     // the body bytes
    std::optional<URLError> error;        // set when it failed

    bool succeeded() const { return !error.has_value(); }
};

// An asynchronous load in progress. cancel() may come from any thread: a network transfer in
// flight stops at once and the completion is not called (unless it is already running).
class URLLoadTask {
  public:
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

  private:
    friend class URLLoader;
    HttpClient client_;
    std::atomic<bool> cancelled_{false};
};

// The URL loading system. For every request it first asks the shared URL cache
// (URLCache::sharedURLCache()->cachedResponseForRequest), unless the request's policy is
// ReloadIgnoringLocalCacheData; an answer from the cache is the result, without any network
// traffic. Otherwise:
//   - file:// addresses are read from the disk (the path percent-decoded; query and fragment
//     ignored), with a MIME type from the file name's extension;
//   - http and https addresses are loaded with an HttpClient (the client's transfer defaults,
//     its cookie jar, the request's timeoutInterval as the idle limit); a 2xx answer is offered
//     to the same cache's storeCachedResponse.
// A ReturnCacheDataDontLoad request that the cache does not answer fails with
// CannotLoadFromNetwork.
class URLLoader {
  public:
    using Completion = std::function<void(URLLoadResult)>;

    // Loads on the calling thread, which waits for the whole answer. A request that reaches the
    // network blocks, so that must not happen on the main thread.
    static URLLoadResult load(const URLRequest& request);

    // Loads on a background thread and calls `completion` on the main executor with the result
    // (cache and file answers too, never before this call returns).
    static std::shared_ptr<URLLoadTask> loadAsync(URLRequest request, Completion completion);

    // Loads the requests one after another on one background thread and calls `completion`
    // once on the main executor with their results, in their order (never before this call
    // returns). For many loads that need no network (cache answers), where a thread and a
    // main-executor turn for each would cost more than the loads. cancel() on the task stops
    // before the next request and drops the completion.
    using BatchCompletion = std::function<void(std::vector<URLLoadResult>)>;
    static std::shared_ptr<URLLoadTask> loadAllAsync(std::vector<URLRequest> requests,
                                                     BatchCompletion completion);

  private:
    static URLLoadResult loadWith(const URLRequest& request, HttpClient& client);
};

}  // namespace platform::net
