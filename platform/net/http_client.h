#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::net {

class CurlMulti;

// Name and value pairs of a form, in the order they are sent. Texts are UTF-8.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// A complete answer: whatever status the server gave, with the body it sent.
struct HttpResponse {
    long status = 0;          // HTTP status of the final answer (after redirects)
    std::string finalUrl;     // address of the final answer (after redirects)
    std::string body;         // the body bytes, decompressed
    std::string contentType;  // the final answer's Content-Type as sent; empty when none
};

// What a download accepts as the file's content.
enum class DownloadAccept {
    SuccessOnly,  // only a 2xx answer replaces the target
    AnyStatus,    // any complete answer replaces the target, error pages included
};

// Synchronous HTTP over libcurl. Every call blocks the calling thread for the whole transfer, so
// it never runs on the main thread. One client serves one job: its calls run one at a time (a
// call made while another is running waits for it), and cancel() may come from any thread.
// Many clients may run at once on different threads. A client keeps its connections open
// between its calls, so a job that makes several requests to one host connects once.
//
// All clients share the process's one cookie jar: cookies set by an answer to one client are
// sent with later requests of every client. The transfer defaults (time-outs, redirects,
// compression) are described in docs/http-client.md. Nothing is logged.
class HttpClient {
  public:
    // The longest decoded body that get() and postForm() hold in memory unless
    // setMaxBodySize() says otherwise: no answer of this system comes near it, and a hostile one
    // cannot take more.
    static constexpr std::uint64_t kDefaultMaxBodyBytes = 32u << 20;

    HttpClient();
    // Cancels a transfer still in flight.
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET. The answer whatever its HTTP status; nullopt when no complete answer came (no
    // connection, time-out, dropped connection, bad address, cancel, a body over the limit).
    std::optional<HttpResponse> getResponse(const std::string& url);
    // GET, the body only.
    std::optional<std::string> get(const std::string& url);

    // POST of an application/x-www-form-urlencoded body: the pairs in order, names and values
    // percent-escaped as UTF-8, joined by "&". Answers as getResponse().
    std::optional<HttpResponse> postFormResponse(const std::string& url, const FormFields& fields);
    // POST of a form, the body only.
    std::optional<std::string> postForm(const std::string& url, const FormFields& fields);

    // GET into a file. The body goes to a new temporary file beside `path`, which replaces
    // `path` only when the transfer completed and the answer is accepted; otherwise the
    // temporary file is removed and whatever was at `path` stays. The folder must exist.
    // Two downloads to one path at once each write their own temporary file, so the target is
    // always one complete body. True when `path` now holds the answer.
    bool download(const std::string& url, const std::string& path,
                  DownloadAccept accept = DownloadAccept::SuccessOnly);

    // Whether download() flushes the file to the disk before renaming it over the target (on
    // by default). A client fetching cache data, which can be fetched again, turns it off: the
    // rename still makes the whole file appear at once, but after a power loss the file may be
    // empty.
    void setSyncsDownloads(bool sync) { syncsDownloads_ = sync; }

    // Gives up on a transfer of a later call that stays idle this long: not connected within it,
    // or receiving nothing for it (that part in whole seconds, at least one). Replaces the
    // default connect and stall limits for this client; 0 (or less) restores them. A call
    // already running keeps the limits it started with.
    void setIdleTimeout(double seconds);

    // Gives up on a transfer of a later call whose body, decoded (a compressed answer counts as
    // it inflates), grows past `bytes`: the call fails as without an answer, and no more than
    // that is ever held. An announced Content-Length over the limit fails at once. Applies to
    // download() too; 0 restores the default (kDefaultMaxBodyBytes in memory, none for
    // downloads into files).
    void setMaxBodySize(std::uint64_t bytes);

    // Gives up on a transfer of a later call that has not completed this long after it began
    // (name lookup and connecting included). 0 (or less) removes the limit, the default.
    void setTimeLimit(double seconds);

    // Stops the transfer in flight, if there is one: the waiting call returns at once without
    // an answer. Safe from any thread and at any moment; with no transfer in flight it does
    // nothing (a later call runs normally).
    void cancel();

    // The process's cookie jar: forget every cookie, and the names of the stored cookies.
    static void clearCookies();
    static std::vector<std::string> cookieNames();

  private:
    class Transfer;  // one running transfer (http_client.cpp)

    // The limit on a body held in memory.
    std::uint64_t memoryLimit() const;

    std::mutex callMutex_;      // one call at a time
    std::mutex inFlightMutex_;  // guards inFlight_ against cancel()
    Transfer* inFlight_ = nullptr;
    std::atomic<double> idleTimeout_{0};         // seconds; 0: the defaults
    std::atomic<std::uint64_t> maxBodySize_{0};  // bytes; 0: the defaults
    std::atomic<double> timeLimit_{0};           // seconds; 0: none
    std::atomic<bool> syncsDownloads_{true};
    // Drives the transfers of this client's calls and keeps their connections between calls.
    // Made on the first call; used under callMutex_ only.
    std::unique_ptr<CurlMulti> multi_;
};

}  // namespace platform::net
