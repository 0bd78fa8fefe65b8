#include "platform/net/request_queue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/activity.h"
#include "platform/foundation/ascii_text.h"
#include "platform/foundation/exception.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/net/cookie_jar.h"
#include "platform/net/curl_handles.h"

namespace platform::net {

namespace {

// The longest the queue's thread sleeps without looking at its commands (every command also
// wakes it at once).
constexpr int kQueuePollIntervalMilliseconds = 1000;
// Permissions of a new partial file.
constexpr mode_t kPartialFileMode = 0644;
// Appended to the destination path when no temporary path was given.
constexpr std::string_view kPartialSuffix = ".part";
// Appended to the temporary path for the file that keeps the validator (ETag or Last-Modified)
// of the answer the partial file holds.
constexpr std::string_view kValidatorSuffix = ".validator";

std::atomic<std::int64_t>& cellularLimit() {
    static std::atomic<std::int64_t> limit{RequestQueue::kDefaultCellularReceiveLimit};
    return limit;
}

// The first byte position of a "Content-Range: bytes <first>-<last>/<length>" header line.
std::optional<std::int64_t> contentRangeStart(std::string_view line) {
    constexpr std::string_view kName = "content-range:";
    if (!ascii::startsWithIgnoringCase(line, kName)) return std::nullopt;
    line.remove_prefix(kName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kUnit = "bytes ";
    if (!ascii::startsWithIgnoringCase(line, kUnit)) return std::nullopt;
    line.remove_prefix(kUnit.size());
    std::int64_t first = -1;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), first);
    if (error != std::errc() || end == line.data() + line.size() || *end != '-' || first < 0) {
        return std::nullopt;
    }
    return first;
}

// The value of a header line named `name` (lower case, without the colon), trimmed; nothing
// for another header.
std::optional<std::string> headerValue(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || !ascii::startsWithIgnoringCase(line, name) ||
        line[name.size()] != ':')
        return std::nullopt;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                             line.back() == '\t'))
        line.remove_suffix(1);
    return std::string(line);
}

// The folder and the name of a path ("a/b/c" gives "a/b" and "c").
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// Opens the file at `path` inside its own folder, never through a symbolic link.
int openInOwnFolder(const std::string& path, int flags) {
    const auto [folder, name] = splitPath(path);
    return FileManager::openFileInFolder(folder, name, flags, kPartialFileMode);
}

// The size of the regular file at `path`; nothing when there is none, or when something else is
// there (a symbolic link, a folder), which a partial file can never be.
std::optional<std::int64_t> partialFileSize(const std::string& path) {
    const int descriptor = openInOwnFolder(path, O_RDONLY);
    if (descriptor < 0) return std::nullopt;
    struct stat info {};
    const bool ok = ::fstat(descriptor, &info) == 0;
    ::close(descriptor);
    if (!ok) return std::nullopt;
    return static_cast<std::int64_t>(info.st_size);
}

RequestError cancelledError() {
    return {RequestErrorCode::Cancelled, "The request was cancelled"};
}

RequestError errorFor(CURLcode code, bool stalled) {
    if (stalled) return {RequestErrorCode::TimedOut, "The request timed out"};
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return {RequestErrorCode::TimedOut, "The request timed out"};
        case CURLE_TOO_MANY_REDIRECTS:
            return {RequestErrorCode::TooManyRedirects, "Too many redirects"};
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {RequestErrorCode::UnableToCreateRequest, "Unusable address"};
        default:
            return {RequestErrorCode::ConnectionFailure, curl::easy_strerror(code)};
    }
}

}  // namespace

// ---- DownloadRequest ------------------------------------------------------------------------

DownloadRequest::DownloadRequest(std::string url) : url_(std::move(url)) {}

void DownloadRequest::setDownloadDestinationPath(std::string path) {
    std::lock_guard lock(mutex_);
    destinationPath_ = std::move(path);
}

void DownloadRequest::setTemporaryFileDownloadPath(std::string path) {
    std::lock_guard lock(mutex_);
    temporaryPath_ = std::move(path);
}

std::string DownloadRequest::temporaryFileDownloadPath() const {
    std::lock_guard lock(mutex_);
    if (!temporaryPath_.empty() || destinationPath_.empty()) return temporaryPath_;
    return destinationPath_ + std::string(kPartialSuffix);
}

void DownloadRequest::setAllowResumeForFileDownloads(bool allow) {
    std::lock_guard lock(mutex_);
    allowResume_ = allow;
}

long DownloadRequest::responseStatusCode() const {
    std::lock_guard lock(mutex_);
    return statusCode_;
}

std::optional<RequestError> DownloadRequest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool DownloadRequest::isComplete() const {
    std::lock_guard lock(mutex_);
    return complete_;
}

std::int64_t DownloadRequest::receiveSpeedLimit() const {
    std::lock_guard lock(mutex_);
    return receiveSpeedLimit_;
}

bool DownloadRequest::enqueue() {
    std::lock_guard lock(mutex_);
    if (queued_) return false;
    queued_ = true;
    complete_ = false;
    error_.reset();
    statusCode_ = 0;
    return true;
}

void DownloadRequest::settle(std::optional<RequestError> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    complete_ = true;
    queued_ = false;
}

// ---- The state shared by the queue's owner, its thread and its queued callback calls ---------

struct RequestQueue::Impl : std::enable_shared_from_this<Impl> {
    struct Pending {
        std::shared_ptr<DownloadRequest> request;
        std::uint64_t generation = 0;
    };
    struct Options {
        bool cancelAllOnFailure = true;
        int maxConcurrent = kDefaultMaxConcurrentRequests;
    };
    struct Callbacks {
        RequestCallback started;
        RequestCallback finished;
        RequestCallback failed;
        QueueCallback queueFinished;
        ProgressCallback progress;
    };
    enum class Event { Started, Finished, Failed };

    explicit Impl(CellularCheck check) : isOnCellular(std::move(check)) {}

    void wake() { curl::multi_wakeup(multi.get()); }

    // Queues a call, with `args`, of the callback that `pick` takes from the callbacks as they
    // are when it runs on the main executor; dropped there unless the queue is still in
    // `queueGeneration`.
    template <typename Pick, typename... Args>
    void deliver(std::uint64_t queueGeneration, Pick pick, Args... args) {
        MainExecutor::shared().post([weak = weak_from_this(), queueGeneration, pick, args...] {
            const auto self = weak.lock();
            if (!self) return;
            decltype(pick(self->callbacks)) callback;
            {
                std::lock_guard lock(self->mutex);
                if (self->generation != queueGeneration) return;
                callback = pick(self->callbacks);
            }
            if (callback) callback(args...);
        });
    }

    void post(Event event, std::shared_ptr<DownloadRequest> request,
              std::uint64_t queueGeneration) {
        deliver(
            queueGeneration,
            [event](const Callbacks& current) {
                return event == Event::Started    ? current.started
                       : event == Event::Finished ? current.finished
                                                  : current.failed;
            },
            std::move(request));
    }

    void postQueueFinished(std::uint64_t queueGeneration) {
        deliver(queueGeneration, [](const Callbacks& current) { return current.queueFinished; });
    }

    void postProgress(std::uint64_t queueGeneration, double fraction) {
        deliver(
            queueGeneration, [](const Callbacks& current) { return current.progress; }, fraction);
    }

    const CellularCheck isOnCellular;
    CurlMulti multi;

    // Everything below up to the counters is guarded by `mutex`.
    mutable std::mutex mutex;
    std::condition_variable resetDone;
    std::uint64_t generation = 0;  // raised by reset() and by the queue's destruction
    std::vector<Pending> pending;  // added, not yet taken by the thread
    bool started = false;
    std::uint64_t starts = 0;           // start() calls so far
    std::uint64_t resetsRequested = 0;  // reset() calls so far
    std::uint64_t resetsDone = 0;       // resets carried out by the thread
    bool stopping = false;
    Options options;
    Callbacks callbacks;
    // Held while the started queue has work that is not yet reported (Activity): set by
    // start() and addRequest(), dropped by the thread once it is idle after its reports.
    std::shared_ptr<Activity::Scope> busy;

    std::atomic<std::uint64_t> totalBytes{0};
    std::atomic<std::uint64_t> downloadedBytes{0};

    // Runs the Worker; joined by the queue's destructor.
    std::thread thread;
};

// ---- One running transfer (used by the queue's thread only) ----------------------------------

class RequestQueue::Transfer {
  public:
    enum class Result { Finished, Failed, StartOver };

    Transfer(std::shared_ptr<DownloadRequest> request, std::uint64_t generation, Impl& impl)
        : request_(std::move(request)), generation_(generation), impl_(impl) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sets the transfer up; `fresh` ignores any partial file. The error when it cannot be made.
    std::optional<RequestError> prepare(bool fresh) {
        std::string url;
        bool allowResume = false;
        {
            std::lock_guard lock(request_->mutex_);
            url = request_->url_;
            destination_ = request_->destinationPath_;
            temporary_ = request_->temporaryPath_.empty()
                             ? destination_ + std::string(kPartialSuffix)
                             : request_->temporaryPath_;
            allowResume = request_->allowResume_;
        }
        const RequestError unusable{RequestErrorCode::UnableToCreateRequest,
                                    "The request cannot be made"};
        if (url.empty() || destination_.empty() || !easy_) return unusable;

        CURL* easy = easy_.get();
        bool ok = applyTransferDefaults(easy, stall_);
        const auto set = [&](CURLoption option, auto value) {
            ok = ok && curl::easy_setopt(easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, url.c_str());
        // No compressed encoding: a byte range must count the bytes that reach the file.
        set(CURLOPT_ACCEPT_ENCODING, static_cast<const char*>(nullptr));
        set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        set(CURLOPT_WRITEDATA, this);
        // Whatever is at the partial file's name that is not a regular file of its own (a
        // symbolic link, planted or left over) is removed: the body is only ever written into a
        // real file inside the folder.
        if (FileManager::fileExists(temporary_) && !FileManager::isRegularFile(temporary_))
            ::unlink(temporary_.c_str());
        if (allowResume && !fresh) {
            // Only a partial file whose answer's validator was kept is continued, and only while
            // the server still has that version (If-Range); otherwise it sends the whole file.
            const auto size = partialFileSize(temporary_);
            const auto validator = readValidator();
            if (size && *size > 0 && validator) {
                resumeOffset_ = *size;
                set(CURLOPT_RANGE, (std::to_string(resumeOffset_) + "-").c_str());
                ok = ok && headers_.append("If-Range: " + *validator);
                set(CURLOPT_HTTPHEADER, headers_.get());
            }
        }
        std::int64_t limit = 0;
        if (impl_.isOnCellular && impl_.isOnCellular()) {
            limit = std::max<std::int64_t>(0, cellularLimit().load());
        }
        if (limit > 0) set(CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(limit));
        if (!ok) return unusable;
        {
            std::lock_guard lock(request_->mutex_);
            request_->receiveSpeedLimit_ = limit;
            request_->statusCode_ = 0;
        }

        for (const auto& line : CookieJar::shared().snapshot()) {
            curl::easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
        }
        cookiesGiven_ = cookieLines(easy);
        return std::nullopt;
    }

    CURL* handle() const { return easy_.get(); }
    const std::shared_ptr<DownloadRequest>& request() const { return request_; }
    // Removes the partial file and the validator kept beside it.
    void removePartialFile() const {
        ::unlink(temporary_.c_str());
        ::unlink(validatorPath().c_str());
    }
    std::uint64_t generation() const { return generation_; }
    const std::string& temporaryPath() const { return temporary_; }

    // The transfer was taken out before it ended: its cookies go back to the jar and the
    // partial file is closed and stays.
    void abandon() {
        returnCookies();
        file_.reset();
    }

    // Decides the outcome of a transfer that libcurl has finished with `code`. On Finished the
    // file is at its destination; on Failed `error` says why (the partial file stays);
    // StartOver means the partial file could not be continued and the request must run again
    // from nothing.
    Result conclude(CURLcode code, RequestError& error) {
        returnCookies();
        if (code == CURLE_OK && body_ == Body::Undecided) beginBody();  // an empty body
        const bool stored = closeFile();
        if (body_ == Body::StartOver) return Result::StartOver;
        if (code != CURLE_OK || fileError_) {
            error = fileError_ ? *fileError_ : errorFor(code, stall_.stalled());
            return Result::Failed;
        }
        if (body_ == Body::Discard) {
            error = {RequestErrorCode::HttpStatus,
                     "The server answered with status " + std::to_string(status_)};
            return Result::Failed;
        }
        if (!stored || std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
            error = {RequestErrorCode::FileManagement, "The downloaded file cannot be stored"};
            return Result::Failed;
        }
        ::unlink(validatorPath().c_str());
        return Result::Finished;
    }

    // Takes back what this transfer added to the queue's byte counters.
    void uncount() {
        impl_.totalBytes -= countedTotal_;
        impl_.downloadedBytes -= countedDownloaded_;
        countedTotal_ = 0;
        countedDownloaded_ = 0;
    }

  private:
    enum class Body { Undecided, Write, Discard, StartOver };

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        // A new status line: the answer after a redirect, or after an interim answer.
        if (ascii::startsWithIgnoringCase(line, "HTTP/")) {
            self->rangeStart_.reset();
            self->entityTag_.reset();
            self->lastModified_.reset();
        }
        if (auto start = contentRangeStart(line)) self->rangeStart_ = start;
        if (auto tag = headerValue(line, "etag")) self->entityTag_ = std::move(tag);
        if (auto date = headerValue(line, "last-modified")) self->lastModified_ = std::move(date);
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t length = size * count;
        if (self->body_ == Body::Undecided) self->beginBody();
        if (self->body_ == Body::Discard) return length;
        if (self->body_ != Body::Write || self->fileError_) return 0;  // aborts the transfer
        if (std::fwrite(data, 1, length, self->file_.get()) != length) {
            self->fileError_ = RequestError{RequestErrorCode::FileManagement,
                                            "The partial file cannot be written"};
            return 0;
        }
        self->count(self->lengthKnown_ ? 0 : length, length);
        return length;
    }

    // The answer's body begins (or the answer had none): decides where it goes.
    void beginBody() {
        long status = 0;
        curl::easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        status_ = status;
        {
            std::lock_guard lock(request_->mutex_);
            request_->statusCode_ = status;
        }
        curl_off_t length = -1;
        curl::easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        lengthKnown_ = length >= 0;
        const auto answerLength = static_cast<std::uint64_t>(lengthKnown_ ? length : 0);
        const auto partialLength = static_cast<std::uint64_t>(resumeOffset_);

        if (resumeOffset_ > 0 && status == 206) {
            // The continuation must start exactly where the partial file ends.
            if (rangeStart_ != resumeOffset_) {
                body_ = Body::StartOver;
                return;
            }
            body_ = Body::Write;
            openFile(false);
            count(partialLength + answerLength, partialLength);
        } else if (resumeOffset_ > 0 && status == 416) {
            // Nothing to continue from there (the partial file is as long as the file, or
            // longer): fetch the whole file again.
            body_ = Body::StartOver;
        } else if (status >= 200 && status < 300 && status != 206) {
            // A whole file, also when a range was asked for (the server's version changed, or it
            // ignores ranges): start over with this answer, and keep its validator for a resume.
            body_ = Body::Write;
            writeValidator();
            openFile(true);
            count(answerLength, 0);
        } else {
            body_ = Body::Discard;
        }
    }

    std::string validatorPath() const { return temporary_ + std::string(kValidatorSuffix); }

    // The validator kept for the partial file; nothing when there is none.
    std::optional<std::string> readValidator() const {
        const auto [folder, name] = splitPath(validatorPath());
        auto text = FileManager::readFileInFolder(folder, name);
        if (!text || text->empty() || text->find_first_of("\r\n") != std::string::npos)
            return std::nullopt;
        return text;
    }

    // Keeps the validator of the answer now starting in the partial file: its strong ETag, else
    // its Last-Modified date. A weak ETag cannot validate a range. Without one the partial file
    // is never continued.
    void writeValidator() const {
        std::optional<std::string> validator;
        if (entityTag_ && !entityTag_->starts_with("W/")) {
            validator = entityTag_;
        } else if (lastModified_) {
            validator = lastModified_;
        }
        ::unlink(validatorPath().c_str());
        if (!validator || validator->empty()) return;
        const int descriptor = openInOwnFolder(validatorPath(), O_WRONLY | O_CREAT | O_TRUNC);
        if (descriptor < 0) return;
        const bool written = ::write(descriptor, validator->data(), validator->size()) ==
                                 static_cast<ssize_t>(validator->size()) &&
                             ::fsync(descriptor) == 0;
        ::close(descriptor);
        if (!written) ::unlink(validatorPath().c_str());
    }

    // Opens the partial file: emptied (`fresh`), or cut to the resumed length to append to it.
    // Never through a symbolic link.
    void openFile(bool fresh) {
        const int flags = fresh ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY;
        const int descriptor = openInOwnFolder(temporary_, flags);
        bool ok = descriptor >= 0;
        if (ok && !fresh) {
            ok = ::ftruncate(descriptor, resumeOffset_) == 0 &&
                 ::lseek(descriptor, resumeOffset_, SEEK_SET) == resumeOffset_;
        }
        // fdopen() with "w" neither truncates the file nor moves the descriptor's position.
        if (ok) file_.reset(::fdopen(descriptor, "w"));
        if (!file_) {
            if (descriptor >= 0) ::close(descriptor);
            fileError_ =
                RequestError{RequestErrorCode::FileManagement, "The partial file cannot be opened"};
        }
    }

    // Writes the partial file out to the disk and closes it. True when there was one and all of
    // it reached the disk.
    bool closeFile() {
        if (!file_) return false;
        bool ok = std::fflush(file_.get()) == 0 && ::fsync(::fileno(file_.get())) == 0;
        if (std::fclose(file_.release()) != 0) ok = false;
        return ok;
    }

    void returnCookies() {
        if (!cookiesGiven_) return;
        if (const auto kept = cookieLines(easy_.get())) {
            CookieJar::shared().merge(*cookiesGiven_, *kept);
        }
        cookiesGiven_.reset();
    }

    void count(std::uint64_t total, std::uint64_t downloaded) {
        countedTotal_ += total;
        countedDownloaded_ += downloaded;
        impl_.totalBytes += total;
        impl_.downloadedBytes += downloaded;
    }

    const std::shared_ptr<DownloadRequest> request_;
    const std::uint64_t generation_;
    Impl& impl_;
    StallGuard stall_;  // outlives the handle that calls it
    CurlEasy easy_;
    CurlSlist headers_;
    std::string destination_;
    std::string temporary_;
    std::int64_t resumeOffset_ = 0;
    std::optional<std::int64_t> rangeStart_;
    std::optional<std::string> entityTag_;
    std::optional<std::string> lastModified_;
    Body body_ = Body::Undecided;
    long status_ = 0;
    bool lengthKnown_ = false;
    FileHandle file_;
    std::optional<RequestError> fileError_;
    std::optional<std::vector<std::string>> cookiesGiven_;
    std::uint64_t countedTotal_ = 0;
    std::uint64_t countedDownloaded_ = 0;
};

// ---- The queue's thread ----------------------------------------------------------------------

class RequestQueue::Worker {
  public:
    explicit Worker(Impl& impl) : impl_(impl) {}

    void run() {
        while (true) {
            auto snapshot = take();
            if (snapshot.stopping) {
                cancelEverything(false);
                return;
            }
            if (snapshot.resets != resetsSeen_) {
                cancelEverything(false);
                impl_.totalBytes = 0;
                impl_.downloadedBytes = 0;
                reported_ = {0, 0};
                finishDue_ = false;
                resetsSeen_ = snapshot.resets;
                {
                    std::lock_guard lock(impl_.mutex);
                    impl_.resetsDone = resetsSeen_;
                }
                impl_.resetDone.notify_all();
            }
            generation_ = snapshot.generation;
            options_ = snapshot.options;
            started_ = snapshot.started;
            if (snapshot.starts != startsSeen_) {
                startsSeen_ = snapshot.starts;
                finishDue_ = true;
            }
            for (auto& pending : snapshot.adds) {
                waiting_.push_back(std::move(pending));
                if (started_) finishDue_ = true;
            }

            if (started_) launch();
            int stillRunning = 0;
            curl::multi_perform(impl_.multi.get(), &stillRunning);
            const bool ended = readDone();

            const bool idle = running_.empty() && waiting_.empty();
            reportProgress(idle);
            if (started_ && idle && finishDue_) {
                finishDue_ = false;
                impl_.postQueueFinished(generation_);
            }
            updateBusy(idle);
            // A transfer that ended may let a waiting one start at once.
            if (!ended) {
                curl::multi_poll(impl_.multi.get(), nullptr, 0, kQueuePollIntervalMilliseconds,
                                 nullptr);
            }
        }
    }

  private:
    // The shortest time between two progress reports while transfers run.
    static constexpr auto kProgressInterval = std::chrono::milliseconds(100);

    struct Snapshot {
        bool stopping = false;
        std::uint64_t resets = 0;
        std::uint64_t generation = 0;
        std::vector<Impl::Pending> adds;
        bool started = false;
        std::uint64_t starts = 0;
        Impl::Options options;
    };

    // Drops the queue's activity once it is idle (or stopped) and nothing new came meanwhile;
    // everything it reported is queued on the main executor by then.
    void updateBusy(bool idle) {
        std::lock_guard lock(impl_.mutex);
        const bool quiet = (idle || !started_) && impl_.pending.empty() &&
                           impl_.starts == startsSeen_ && impl_.started == started_;
        if (quiet) {
            impl_.busy.reset();
        } else if (impl_.started && !impl_.busy) {
            impl_.busy = Activity::token(Activity::Kind::QueuedTransfer);
        }
    }

    Snapshot take() {
        std::lock_guard lock(impl_.mutex);
        Snapshot snapshot;
        snapshot.stopping = impl_.stopping;
        snapshot.resets = impl_.resetsRequested;
        snapshot.generation = impl_.generation;
        snapshot.adds.swap(impl_.pending);
        snapshot.started = impl_.started;
        snapshot.starts = impl_.starts;
        snapshot.options = impl_.options;
        return snapshot;
    }

    // Starts waiting requests, in order, while there is room. A request whose partial file
    // another running request writes waits for that one.
    void launch() {
        const size_t room = static_cast<size_t>(std::max(1, options_.maxConcurrent));
        for (auto it = waiting_.begin(); it != waiting_.end() && running_.size() < room;) {
            if (partialFileInUse(it->request->temporaryFileDownloadPath())) {
                ++it;
                continue;
            }
            const auto pending = std::move(*it);
            waiting_.erase(it);
            begin(pending, false);
            // Starting may have failed and cancelled the others: look again from the front.
            it = waiting_.begin();
        }
    }

    bool partialFileInUse(const std::string& path) const {
        for (const auto& [handle, transfer] : running_) {
            if (transfer->temporaryPath() == path) return true;
        }
        return false;
    }

    // Starts one transfer of a request; `again` when it starts over after a partial file that
    // could not be continued (it has already been announced).
    void begin(const Impl::Pending& pending, bool again) {
        auto transfer = std::make_unique<Transfer>(pending.request, pending.generation, impl_);
        if (auto error = transfer->prepare(again)) {
            fail(pending, *error);
            return;
        }
        CURL* handle = transfer->handle();
        if (curl::multi_add_handle(impl_.multi.get(), handle) != CURLM_OK) {
            fail(pending, {RequestErrorCode::UnableToCreateRequest, "The request cannot be made"});
            return;
        }
        running_.emplace(handle, std::move(transfer));
        if (!again) impl_.post(Impl::Event::Started, pending.request, pending.generation);
    }

    // Handles the transfers libcurl reports done. True when any ended.
    bool readDone() {
        bool ended = false;
        int queued = 0;
        while (CURLMsg* message = curl::multi_info_read(impl_.multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* handle = message->easy_handle;
            const CURLcode code = message->data.result;
            const auto found = running_.find(handle);
            if (found == running_.end()) continue;
            ended = true;
            auto transfer = std::move(found->second);
            running_.erase(found);
            curl::multi_remove_handle(impl_.multi.get(), handle);

            const Impl::Pending pending{transfer->request(), transfer->generation()};
            RequestError error{RequestErrorCode::ConnectionFailure, ""};
            switch (transfer->conclude(code, error)) {
                case Transfer::Result::Finished:
                    pending.request->settle(std::nullopt);
                    impl_.post(Impl::Event::Finished, pending.request, pending.generation);
                    break;
                case Transfer::Result::Failed:
                    fail(pending, error);
                    break;
                case Transfer::Result::StartOver:
                    transfer->uncount();
                    transfer->removePartialFile();
                    transfer.reset();
                    begin(pending, true);
                    break;
            }
        }
        return ended;
    }

    void fail(const Impl::Pending& pending, const RequestError& error) {
        pending.request->settle(error);
        impl_.post(Impl::Event::Failed, pending.request, pending.generation);
        if (error.code != RequestErrorCode::Cancelled && options_.cancelAllOnFailure) {
            cancelEverything(true);
        }
    }

    // Cancels every running and waiting request; `announce` reports each as failed.
    void cancelEverything(bool announce) {
        const RequestError cancelled = cancelledError();
        auto running = std::move(running_);
        running_.clear();
        for (auto& [handle, transfer] : running) {
            curl::multi_remove_handle(impl_.multi.get(), handle);
            transfer->abandon();
            transfer->request()->settle(cancelled);
            if (announce) {
                impl_.post(Impl::Event::Failed, transfer->request(), transfer->generation());
            }
        }
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (const auto& pending : waiting) {
            pending.request->settle(cancelled);
            if (announce) impl_.post(Impl::Event::Failed, pending.request, pending.generation);
        }
    }

    // Reports changed counters, at most every kProgressInterval while transfers run and always
    // once the queue has gone idle (so the last report shows the final counts).
    void reportProgress(bool idle) {
        const std::pair<std::uint64_t, std::uint64_t> now{impl_.totalBytes.load(),
                                                          impl_.downloadedBytes.load()};
        if (now == reported_) return;
        const auto time = std::chrono::steady_clock::now();
        if (!idle && time - reportedAt_ < kProgressInterval) return;
        reported_ = now;
        reportedAt_ = time;
        impl_.postProgress(generation_,
                           now.first == 0 ? 0.0 : static_cast<double>(now.second) / now.first);
    }

    Impl& impl_;
    std::map<CURL*, std::unique_ptr<Transfer>> running_;
    std::deque<Impl::Pending> waiting_;
    std::uint64_t generation_ = 0;
    std::uint64_t resetsSeen_ = 0;
    std::uint64_t startsSeen_ = 0;
    bool started_ = false;
    bool finishDue_ = false;
    Impl::Options options_;
    std::pair<std::uint64_t, std::uint64_t> reported_{0, 0};
    std::chrono::steady_clock::time_point reportedAt_{};
};

// ---- RequestQueue ----------------------------------------------------------------------------

RequestQueue::RequestQueue(CellularCheck isOnCellular)
    : impl_(std::make_shared<Impl>(std::move(isOnCellular))) {
    if (!impl_->multi) throw Exception("RequestQueue", "libcurl cannot make a multi handle");
    impl_->thread = std::thread([impl = impl_.get()] { Worker(*impl).run(); });
}

RequestQueue::~RequestQueue() {
    std::vector<Impl::Pending> pending;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        ++impl_->generation;
        pending.swap(impl_->pending);
    }
    impl_->wake();
    impl_->thread.join();
    impl_->busy.reset();
    for (const auto& entry : pending) entry.request->settle(cancelledError());
}

void RequestQueue::reset() {
    std::vector<Impl::Pending> pending;
    Impl::Callbacks dropped;
    {
        std::unique_lock lock(impl_->mutex);
        ++impl_->generation;
        const std::uint64_t target = ++impl_->resetsRequested;
        impl_->started = false;
        pending.swap(impl_->pending);
        dropped = std::move(impl_->callbacks);
        impl_->callbacks = {};
        impl_->options = {};
        impl_->wake();
        impl_->resetDone.wait(lock, [&] { return impl_->resetsDone >= target || impl_->stopping; });
        impl_->busy.reset();
    }
    for (const auto& entry : pending) entry.request->settle(cancelledError());
    // `dropped` goes away here, outside the lock: the callbacks may own objects of their own.
}

void RequestQueue::addRequest(std::shared_ptr<DownloadRequest> request) {
    if (!request || !request->enqueue()) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->pending.push_back({std::move(request), impl_->generation});
        if (impl_->started && !impl_->busy) {
            impl_->busy = Activity::token(Activity::Kind::QueuedTransfer);
        }
    }
    impl_->wake();
}

void RequestQueue::start() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->started = true;
        ++impl_->starts;
        if (!impl_->busy) impl_->busy = Activity::token(Activity::Kind::QueuedTransfer);
    }
    impl_->wake();
}

std::uint64_t RequestQueue::totalBytesToDownload() const {
    return impl_->totalBytes.load();
}

std::uint64_t RequestQueue::bytesDownloadedSoFar() const {
    return impl_->downloadedBytes.load();
}

void RequestQueue::setShouldCancelAllRequestsOnFailure(bool cancel) {
    std::lock_guard lock(impl_->mutex);
    impl_->options.cancelAllOnFailure = cancel;
}

bool RequestQueue::shouldCancelAllRequestsOnFailure() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->options.cancelAllOnFailure;
}

void RequestQueue::setMaxConcurrentRequests(int count) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->options.maxConcurrent = std::max(1, count);
    }
    impl_->wake();
}

void RequestQueue::setRequestDidStart(RequestCallback callback) {
    std::lock_guard lock(impl_->mutex);
    impl_->callbacks.started = std::move(callback);
}

void RequestQueue::setRequestDidFinish(RequestCallback callback) {
    std::lock_guard lock(impl_->mutex);
    impl_->callbacks.finished = std::move(callback);
}

void RequestQueue::setRequestDidFail(RequestCallback callback) {
    std::lock_guard lock(impl_->mutex);
    impl_->callbacks.failed = std::move(callback);
}

void RequestQueue::setQueueDidFinish(QueueCallback callback) {
    std::lock_guard lock(impl_->mutex);
    impl_->callbacks.queueFinished = std::move(callback);
}

void RequestQueue::setProgress(ProgressCallback callback) {
    std::lock_guard lock(impl_->mutex);
    impl_->callbacks.progress = std::move(callback);
}

void RequestQueue::setCellularReceiveLimit(std::int64_t bytesPerSecond) {
    cellularLimit() = std::max<std::int64_t>(0, bytesPerSecond);
}

std::int64_t RequestQueue::cellularReceiveLimit() {
    return cellularLimit().load();
}

}  // namespace platform::net
