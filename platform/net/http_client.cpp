#include "platform/net/http_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/foundation/activity.h"
#include "platform/foundation/process_reset.h"
#include "platform/foundation/url_escape.h"
#include "platform/net/cookie_jar.h"
#include "platform/net/curl_handles.h"

namespace platform::net {

namespace {

// ---- Transfer defaults: the one place where they are chosen (docs/http-client.md) ----------
// Give up on a peer that does not accept the connection (name lookup included) within this time.
constexpr long kConnectTimeoutSeconds = 15;
// Abort a transfer that moves no byte for this long (a peer that stopped answering, or never
// answers after connecting). No overall time limit by default, so a large download on a slow
// but living connection still completes.
constexpr std::chrono::seconds kStallTime{30};
// Follow redirects, at most this many in a row.
constexpr long kMaxRedirects = 5;
// Only plain and secure HTTP, for the first request and for every redirect.
constexpr const char* kAllowedProtocols = "http,https";
// Offer every content encoding libcurl can decode; bodies are handed out decoded.
constexpr const char* kAcceptEncoding = "";
// The longest a transfer waits for network activity before it looks at its cancel flag again
// (cancel() also wakes it at once).
constexpr int kPollIntervalMilliseconds = 1000;
// Permissions of a downloaded file.
constexpr mode_t kDownloadedFileMode = 0644;
// -------------------------------------------------------------------------------------------

// One request: a GET, or a POST of an already encoded form body.
struct Request {
    const std::string& url;
    const std::string* formBody = nullptr;
    double idleTimeoutSeconds = 0;  // 0: the defaults
    double timeLimitSeconds = 0;    // 0: none
};

// Where the body goes: into a string or into an open file.
struct Sink {
    std::string* body = nullptr;
    std::FILE* file = nullptr;
    std::uint64_t maxBytes = 0;  // 0: no limit
    std::uint64_t received = 0;
    bool failed = false;  // the body could not be stored, or grew past maxBytes
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t length = size * count;
    sink->received += length;
    if (sink->maxBytes != 0 && sink->received > sink->maxBytes) {
        sink->failed = true;
        return 0;  // aborts the transfer
    }
    if (sink->file != nullptr) {
        if (std::fwrite(data, 1, length, sink->file) != length) {
            sink->failed = true;
            return 0;  // aborts the transfer
        }
        return length;
    }
    try {
        sink->body->append(data, length);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        return 0;
    }
    return length;
}

// Name lookups shared by every transfer of the process. Cookies are not shared through libcurl
// (see CookieJar), nor are connections or TLS sessions: libcurl does not support sharing those
// between transfers running at the same time on different threads.
class SharedLookups {
  public:
    static CURLSH* handle() {
        // Never destroyed: transfers on background threads may still use it at exit.
        static auto* lookups = new SharedLookups();
        return lookups->share_ ? lookups->share_.get() : nullptr;
    }

  private:
    SharedLookups() {
        if (!share_) return;
        curl::share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &SharedLookups::lock);
        curl::share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &SharedLookups::unlock);
        curl::share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
        curl::share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }

    std::mutex& mutexFor(curl_lock_data data) {
        const auto slot = static_cast<size_t>(data);
        return mutexes_[slot < mutexes_.size() ? slot : 0];
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<SharedLookups*>(user)->mutexFor(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<SharedLookups*>(user)->mutexFor(data).unlock();
    }

    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
    CurlShare share_;
};

// Applies the request to a fresh easy handle, over the transfer defaults. False when libcurl
// refuses one.
bool configure(CURL* easy, const Request& request, Sink& sink, const CurlSlist& headers,
               StallGuard& stall) {
    bool ok = applyTransferDefaults(easy, stall);
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl::easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request.url.c_str());
    if (request.idleTimeoutSeconds > 0) {
        // Not connected within the time, or no byte moved for that long.
        const auto limit = std::chrono::milliseconds(
            static_cast<std::int64_t>(std::ceil(request.idleTimeoutSeconds * 1000)));
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.count()));
        ok = ok && stall.watch(easy, limit);
    }
    if (request.timeLimitSeconds > 0)
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(request.timeLimitSeconds * 1000)));
    // An announced length over the limit ends the transfer before its body; a body that grows
    // past it (one without a length, or a compressed one) ends in writeBody.
    if (sink.maxBytes != 0) set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.maxBytes));
    set(CURLOPT_WRITEFUNCTION, &writeBody);
    set(CURLOPT_WRITEDATA, &sink);
    if (request.formBody != nullptr) {
        // libcurl sends Content-Type: application/x-www-form-urlencoded for these.
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.formBody->size()));
        set(CURLOPT_COPYPOSTFIELDS, request.formBody->c_str());
        set(CURLOPT_HTTPHEADER, headers.get());
    }
    return ok;
}

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

}  // namespace

bool StallGuard::watch(CURL* easy, std::chrono::milliseconds limit) {
    limit_ = limit;
    lastBytes_ = -1;
    lastChange_ = std::chrono::steady_clock::now();
    stalled_ = false;
    return curl::easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &StallGuard::onProgress) == CURLE_OK &&
           curl::easy_setopt(easy, CURLOPT_XFERINFODATA, this) == CURLE_OK &&
           curl::easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
}

// libcurl calls this often while bytes move and about once a second while none do.
int StallGuard::onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t,
                           curl_off_t uploaded) {
    auto* self = static_cast<StallGuard*>(user);
    const auto now = std::chrono::steady_clock::now();
    const curl_off_t bytes = downloaded + uploaded;
    if (bytes != self->lastBytes_) {
        self->lastBytes_ = bytes;
        self->lastChange_ = now;
        return 0;
    }
    if (now - self->lastChange_ < self->limit_) return 0;
    self->stalled_ = true;
    return 1;  // ends the transfer
}

bool applyTransferDefaults(CURL* easy, StallGuard& stall) {
    bool ok = easy != nullptr;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl::easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    ok = ok && stall.watch(easy, kStallTime);
    set(CURLOPT_ACCEPT_ENCODING, kAcceptEncoding);
    // A cancelled transfer does not wait for a name lookup still running in its helper thread.
    set(CURLOPT_QUICK_EXIT, 1L);
    if (CURLSH* share = SharedLookups::handle()) set(CURLOPT_SHARE, share);
    // An empty file name switches the cookie engine on without reading any file.
    set(CURLOPT_COOKIEFILE, "");
    return ok && applyNetworkLink(easy);
}

// One transfer in flight. While it exists it is the client's inFlight_, so that cancel() can
// reach it; it unregisters itself before the multi handle it drives goes away.
class HttpClient::Transfer {
  public:
    struct Outcome {
        bool completed = false;  // a whole answer came in
        long status = 0;
        std::string finalUrl;
        std::string contentType;
    };

    static Outcome perform(HttpClient& client, const Request& request, Sink& sink) {
        std::lock_guard call(client.callMutex_);
        Outcome outcome;
        StallGuard stall;  // outlives the handle that calls it
        CurlEasy easy;
        if (!client.multi_) client.multi_ = std::make_unique<CurlMulti>();
        CurlMulti& multi = *client.multi_;
        CurlSlist headers;
        // A form body of more than 1 KiB would otherwise wait for a "100 Continue" first.
        if (!easy || !multi || !headers.append("Expect:")) return outcome;
        if (!configure(easy.get(), request, sink, headers, stall)) return outcome;

        auto& jar = CookieJar::shared();
        for (const auto& line : jar.snapshot()) {
            curl::easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
        }
        const auto given = cookieLines(easy.get());

        CURLcode result = CURLE_FAILED_INIT;
        {
            Activity::Scope counted(Activity::Kind::HttpRequest);
            Transfer transfer(client, multi.get());
            result = transfer.run(easy.get());
        }

        if (const auto kept = cookieLines(easy.get()); given && kept) jar.merge(*given, *kept);

        if (result != CURLE_OK || sink.failed) return outcome;
        long status = 0;
        char* finalUrl = nullptr;
        char* contentType = nullptr;
        curl::easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        curl::easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &finalUrl);
        curl::easy_getinfo(easy.get(), CURLINFO_CONTENT_TYPE, &contentType);
        outcome.completed = true;
        outcome.status = status;
        outcome.finalUrl = finalUrl != nullptr ? finalUrl : request.url;
        if (contentType != nullptr) outcome.contentType = contentType;
        return outcome;
    }

    // Called with the client's inFlightMutex_ held, so the multi handle is alive.
    void cancel() {
        cancelled_ = true;
        curl::multi_wakeup(multi_);
    }

  private:
    Transfer(HttpClient& client, CURLM* multi) : client_(client), multi_(multi) {
        std::lock_guard lock(client_.inFlightMutex_);
        client_.inFlight_ = this;
    }

    ~Transfer() {
        std::lock_guard lock(client_.inFlightMutex_);
        client_.inFlight_ = nullptr;
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Drives the transfer until it ends or is cancelled; CURLE_OK when it completed.
    CURLcode run(CURL* easy) {
        if (curl::multi_add_handle(multi_, easy) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode result = CURLE_ABORTED_BY_CALLBACK;
        while (!cancelled_) {
            int running = 0;
            if (curl::multi_perform(multi_, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                result = CURLE_FAILED_INIT;
                int queued = 0;
                while (CURLMsg* message = curl::multi_info_read(multi_, &queued)) {
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                        result = message->data.result;
                    }
                }
                break;
            }
            if (curl::multi_poll(multi_, nullptr, 0, kPollIntervalMilliseconds, nullptr) !=
                CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        curl::multi_remove_handle(multi_, easy);
        return cancelled_ ? CURLE_ABORTED_BY_CALLBACK : result;
    }

    HttpClient& client_;
    CURLM* multi_;
    std::atomic<bool> cancelled_{false};
};

// libcurl is loaded by the first transfer (curl_library.h), not here: a client is often made
// on the main thread long before it fetches anything.
HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    cancel();
    std::lock_guard call(callMutex_);  // a call still running ends before its multi handle goes
    multi_.reset();
}

std::optional<HttpResponse> HttpClient::getResponse(const std::string& url) {
    HttpResponse response;
    Sink sink{&response.body, nullptr, memoryLimit()};
    const auto outcome =
        Transfer::perform(*this, Request{url, nullptr, idleTimeout_, timeLimit_}, sink);
    if (!outcome.completed) return std::nullopt;
    response.status = outcome.status;
    response.finalUrl = outcome.finalUrl;
    response.contentType = outcome.contentType;
    return response;
}

std::optional<std::string> HttpClient::get(const std::string& url) {
    auto response = getResponse(url);
    if (!response) return std::nullopt;
    return std::move(response->body);
}

std::optional<HttpResponse> HttpClient::postFormResponse(const std::string& url,
                                                         const FormFields& fields) {
    const std::string formBody = platform::formUrlEncode(fields);
    HttpResponse response;
    Sink sink{&response.body, nullptr, memoryLimit()};
    const auto outcome =
        Transfer::perform(*this, Request{url, &formBody, idleTimeout_, timeLimit_}, sink);
    if (!outcome.completed) return std::nullopt;
    response.status = outcome.status;
    response.finalUrl = outcome.finalUrl;
    response.contentType = outcome.contentType;
    return response;
}

std::optional<std::string> HttpClient::postForm(const std::string& url, const FormFields& fields) {
    auto response = postFormResponse(url, fields);
    if (!response) return std::nullopt;
    return std::move(response->body);
}

bool HttpClient::download(const std::string& url, const std::string& path, DownloadAccept accept) {
    // mkstemp makes a file of a unique name beside the target, so the rename below stays within
    // one file system and two downloads to one target never share a temporary file.
    std::string temporary = path + ".part-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return false;
    ::fchmod(descriptor, kDownloadedFileMode);
    FileHandle file(::fdopen(descriptor, "wb"));
    if (!file) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return false;
    }

    Sink sink{nullptr, file.get(), maxBodySize_.load()};
    const auto outcome =
        Transfer::perform(*this, Request{url, nullptr, idleTimeout_, timeLimit_}, sink);
    bool keep =
        outcome.completed && (accept == DownloadAccept::AnyStatus || isSuccess(outcome.status));
    // The bytes reach the disk before the name does, so a crash never leaves a short file
    // under the target's name.
    if (keep) keep = std::fflush(file.get()) == 0;
    if (keep && syncsDownloads_) keep = ::fsync(::fileno(file.get())) == 0;
    if (std::fclose(file.release()) != 0) keep = false;
    if (keep && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

void HttpClient::setMaxBodySize(std::uint64_t bytes) {
    maxBodySize_ = bytes;
}

void HttpClient::setTimeLimit(double seconds) {
    constexpr double kLongest = 365.0 * 24 * 3600;
    timeLimit_ = seconds > 0 ? std::min(seconds, kLongest) : 0;
}

std::uint64_t HttpClient::memoryLimit() const {
    const std::uint64_t limit = maxBodySize_.load();
    return limit != 0 ? limit : kDefaultMaxBodyBytes;
}

void HttpClient::setIdleTimeout(double seconds) {
    // NaN and non-positive values restore the defaults; a year is as good as forever.
    constexpr double kLongest = 365.0 * 24 * 3600;
    idleTimeout_ = seconds > 0 ? std::min(seconds, kLongest) : 0;
}

void HttpClient::cancel() {
    std::lock_guard lock(inFlightMutex_);
    if (inFlight_ != nullptr) inFlight_->cancel();
}

void HttpClient::clearCookies() {
    CookieJar::shared().clear();
}

std::vector<std::string> HttpClient::cookieNames() {
    return CookieJar::shared().names();
}

namespace {
const platform::ProcessResetRegistrar httpClientReset([] { HttpClient::clearCookies(); });
}  // namespace

}  // namespace platform::net
