#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::net {

// Why a queued request failed. The numbers are stable: callers compare with them.
enum class RequestErrorCode : int {
    ConnectionFailure = 1,      // no connection, dropped connection, other transfer failures
    TimedOut = 2,               // the peer did not connect, or stalled (the transfer defaults)
    Cancelled = 4,              // cancelled by reset(), or because another request failed
    UnableToCreateRequest = 5,  // no address, no destination, or settings libcurl refused
    FileManagement = 8,         // the partial or the final file could not be written or moved
    TooManyRedirects = 9,
    HttpStatus = 12,  // the server answered with a status that is not a success
};

struct RequestError {
    RequestErrorCode code;
    std::string description;  // for logs; not meant to be parsed
};

// One file download of a RequestQueue. Configure it before adding it to a queue; its outcome is
// readable (from any thread) once the queue has reported it finished or failed.
//
// The body goes to the temporary path while it arrives (by default the destination path with
// ".part" appended) and is moved to the destination path when the whole answer is in. With
// resuming allowed, a temporary file left by an earlier attempt is continued: the request asks
// for "Range: bytes=N-" where N is the partial file's size, appends a 206 answer to it, and
// starts over with an empty file when the server sends the whole file (200) instead. A failed or
// cancelled download leaves its temporary file for a later resume; an error answer (404, 503...)
// never touches it.
class DownloadRequest {
  public:
    explicit DownloadRequest(std::string url);
    DownloadRequest(const DownloadRequest&) = delete;
    DownloadRequest& operator=(const DownloadRequest&) = delete;

    const std::string& url() const { return url_; }

    // Where the finished file goes (required; its folder must exist). An existing file there
    // is replaced.
    void setDownloadDestinationPath(std::string path);
    // Where the body is kept while it arrives; the destination path + ".part" when not set.
    void setTemporaryFileDownloadPath(std::string path);
    std::string temporaryFileDownloadPath() const;
    // Whether a partial temporary file is continued (default: no, it is started afresh).
    void setAllowResumeForFileDownloads(bool allow);

    // The HTTP status of the last answer (0 before one came).
    long responseStatusCode() const;
    // Set when the request failed.
    std::optional<RequestError> error() const;
    // Whether the request has finished or failed.
    bool isComplete() const;
    // The receive-speed limit in bytes per second that the queue put on the request's transfer
    // (0: none). See RequestQueue::setCellularReceiveLimit.
    std::int64_t receiveSpeedLimit() const;

  private:
    friend class RequestQueue;

    // Marks the request as queued; false when it already is.
    bool enqueue();
    // Records the outcome: complete, with the error when it failed.
    void settle(std::optional<RequestError> error);

    const std::string url_;
    mutable std::mutex mutex_;
    std::string destinationPath_;
    std::string temporaryPath_;
    bool allowResume_ = false;
    long statusCode_ = 0;
    std::optional<RequestError> error_;
    bool complete_ = false;
    bool queued_ = false;  // in a queue, not yet complete
    std::int64_t receiveSpeedLimit_ = 0;
};

// A queue of file downloads over libcurl's multi interface, run by a background thread of the
// queue's own. Requests wait until start(); then at most maxConcurrentRequests of them transfer
// at once, in the order they were added (requests added later join the running queue).
//
// Callbacks are called on the main executor, in the order the events happened: a request
// started, finished (the file is at its destination) or failed; the queue finished (every
// request added since start() has finished or failed); progress (downloaded / total bytes, at
// most one report waiting at a time). A callback of an earlier generation - before reset() or
// the queue's destruction - is never called; one that is already running may finish.
//
// Byte counters count each byte once. A request adds to the total when its answer begins
// (the answer's length, plus the partial file it continues) and to the downloaded bytes as the
// body arrives (plus the partial file it continues). Requests that have not begun are not in
// the total yet, so the total grows while the queue runs.
//
// Every transfer uses the HTTP client's transfer defaults (applyTransferDefaults) and the
// process's cookie jar, except that no compressed encoding is asked for (a byte range of a
// compressed answer cannot continue a file of decoded bytes). While `isOnCellular` (given to
// the constructor; called on the queue's thread) says the device is on a cellular network, each
// transfer starting then is limited to the process-wide cellular receive limit.
//
// All member functions may be called from any thread, callbacks included.
class RequestQueue {
  public:
    using CellularCheck = std::function<bool()>;
    using RequestCallback = std::function<void(const std::shared_ptr<DownloadRequest>&)>;
    using QueueCallback = std::function<void()>;
    using ProgressCallback = std::function<void(double fraction)>;

    // 16,000 bytes per second: a large batch of files on a cellular network leaves room for the
    // reading screens' own requests and does not eat the user's data plan in minutes.
    static constexpr std::int64_t kDefaultCellularReceiveLimit = 16'000;
    static constexpr int kDefaultMaxConcurrentRequests = 4;

    // `isOnCellular` may be empty: never on a cellular network.
    explicit RequestQueue(CellularCheck isOnCellular = {});
    // Cancels every request (without callbacks) and stops the queue's thread.
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    // Cancels every request, waiting or running (each fails with Cancelled, without callbacks;
    // partial files stay), drops the callbacks and any queued callback calls, zeroes the byte
    // counters, restores the default options and stops the queue until the next start(). When
    // it returns, no transfer of the old requests is still writing.
    void reset();

    // Queues a request (its earlier outcome is cleared). A request already waiting or running
    // in a queue is not added again.
    void addRequest(std::shared_ptr<DownloadRequest> request);
    // Lets the waiting requests run. With none, the queue reports that it finished.
    void start();

    std::uint64_t totalBytesToDownload() const;
    std::uint64_t bytesDownloadedSoFar() const;

    // When a request fails (for any reason but a cancel), fail every other request with
    // Cancelled (default: on).
    void setShouldCancelAllRequestsOnFailure(bool cancel);
    bool shouldCancelAllRequestsOnFailure() const;
    // At least 1.
    void setMaxConcurrentRequests(int count);

    void setRequestDidStart(RequestCallback callback);
    void setRequestDidFinish(RequestCallback callback);
    void setRequestDidFail(RequestCallback callback);
    void setQueueDidFinish(QueueCallback callback);
    void setProgress(ProgressCallback callback);

    // The receive limit (bytes per second) of transfers started on a cellular network, for every
    // queue of the process; 0 or less: no limit. Default kDefaultCellularReceiveLimit.
    static void setCellularReceiveLimit(std::int64_t bytesPerSecond);
    static std::int64_t cellularReceiveLimit();

  private:
    struct Impl;
    class Worker;
    class Transfer;
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::net
