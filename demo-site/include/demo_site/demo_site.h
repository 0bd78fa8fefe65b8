#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace demo {

// What a fault switch does to the requests it matches.
enum class FaultKind {
    None,            // answer normally (a delay alone is a "slow" switch)
    DropConnection,  // close the connection without sending anything
    ServerError,     // HTTP 500 with an HTML error page
    TruncatedBody,   // the normal answer, its Content-Length intact, cut off halfway
    NonJsonBody,     // HTTP 200 with an HTML maintenance page instead of the answer
    WrongJsonTypes,  // HTTP 200 with JSON of the right shape whose members have the wrong types
    // Hostile answers (see the README for their shapes):
    InflatingBody,  // HTTP 200, a gzip answer of about size/1000 bytes that inflates to `size`
    HugeBody,       // HTTP 200, an answer of `size` bytes: the answer's records over and over
    NullRecords,    // HTTP 200, JSON of the answer's shape whose records are null or all-null
    HugeImage,      // HTTP 200, a real PNG of 10000 x 10000 pixels in about 350 KB
    Stall,          // the answer's headers and first bytes, then nothing until the site stops
    DeepDocument,   // the normal answer with every post's text nested 3000 elements deep
    ManyImages,     // the normal answer with `size` (default 10000) images after every post's text
    IllFormedText,  // the normal answer with bytes that are not UTF-8 before its first title
};

// A fault switch, for example Fault(FaultKind::ServerError).onlyCmd("login").onlyTimes(1), or
// Fault().withDelay(std::chrono::seconds(2)) for a slow answer.
struct Fault {
    FaultKind kind = FaultKind::None;
    // Waited before answering (also before a fault of the other kinds). stop() cuts it short.
    std::chrono::milliseconds delay{0};
    // When not empty, only requests whose "cmd" parameter equals it are hit;
    // "/forum/app/request.php" serves several commands. A switch for one command and one for the
    // whole path may coexist; the command's own switch wins.
    std::string cmd;
    // When not empty, only requests carrying each of these parameters with its value are hit:
    // Fault(...).onlyParam("forumid", "2") for one forum's page of a path all forums share.
    std::vector<std::pair<std::string, std::string>> params;
    // How many matching requests the switch hits before it clears itself; none = until cleared.
    std::optional<int> times;
    // The inflated size of InflatingBody (default 1 GiB) and the size of HugeBody (default
    // 50 MB), in bytes, and the number of images of ManyImages (default 10000); 0 for the
    // default.
    std::uint64_t size = 0;

    Fault() = default;
    explicit Fault(FaultKind k) : kind(k) {}
    Fault& withDelay(std::chrono::milliseconds d) {
        delay = d;
        return *this;
    }
    Fault& onlyCmd(std::string c) {
        cmd = std::move(c);
        return *this;
    }
    Fault& onlyParam(std::string name, std::string value) {
        params.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    Fault& onlyTimes(int n) {
        times = n;
        return *this;
    }
    Fault& withSize(std::uint64_t bytes) {
        size = bytes;
        return *this;
    }
};

// One request as the site received it.
struct RequestRecord {
    std::string method;   // "GET", "POST", ...
    std::string path;     // decoded path, without the query
    std::string query;    // the raw query string after the first "?", as sent ("" when none)
    std::string body;     // the raw request body (the URL-encoded form of a POST)
    std::string cookie;   // the Cookie header ("" when none)
    std::string range;    // the Range header ("" when none)
    std::string ifRange;  // the If-Range header ("" when none)
    std::vector<std::pair<std::string, std::string>> params;  // decoded query and form parameters

    // First value of a decoded parameter.
    std::optional<std::string> param(std::string_view name) const;
};

// The site stand-in: an HTTP server on 127.0.0.1 that serves the site's application interface,
// the live blog, images, poll scripts and an analytics collector from the fixtures in a data
// folder (see demo-site/README.md). Every member function may be called from any thread.
class DemoSite {
  public:
    // Loads the fixtures; throws std::runtime_error naming the file when they cannot be read.
    explicit DemoSite(const std::filesystem::path& dataDir = defaultDataDir());
    ~DemoSite();  // stops the server
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // The data folder bundled with the sources (demo-site/data).
    static std::filesystem::path defaultDataDir();

    // Starts serving on 127.0.0.1:port; port 0 picks a free one. Connections are accepted as soon
    // as this returns. Throws std::runtime_error when the port cannot be bound or the site runs.
    void start(uint16_t port = 0);
    // Stops serving; requests waiting in a delay are dropped. Safe to call twice; start() may
    // follow.
    void stop();
    bool running() const;

    uint16_t port() const;                // 0 while stopped
    std::string baseUrl() const;          // "http://127.0.0.1:PORT", the site's base address
    std::string liveBlogBaseUrl() const;  // baseUrl() + "/live"
    // The application's store page linked by the reply signature; defaults to baseUrl() +
    // "/store/kalvani". Fixture texts write it as "{{STORE}}".
    std::string storePageUrl() const;

    // Fault switches, per request path (for example "/forum/app/get_news.php").
    void setFault(const std::string& path, Fault fault);
    void clearFault(const std::string& path);  // every switch of that path
    void clearFaults();

    // Serves these bytes at `path` instead of the data folder's file (a new version of a file).
    // Files are sent with an ETag of their content and a Last-Modified date, and a Range request
    // whose If-Range names another version gets the whole file with status 200.
    void setFileContent(const std::string& path, std::string bytes);
    void clearFileContents();

    // Requests received so far, in arrival order (recorded before any delay or fault).
    std::vector<RequestRecord> requests() const;
    std::vector<RequestRecord> requests(const std::string& path) const;
    size_t requestCount(const std::string& path) const;
    void resetRequests();

    // The Live broadcast: "/forum/app/live.txt" answers "1" while active, else the idle message.
    void setLiveActive(bool active);
    void setLiveIdleMessage(std::string message);
    // The HTML content of the current live post ("{{BASE}}" is replaced when served).
    std::string livePostContent() const;
    void setLivePostContent(std::string html);
    // A running broadcast grows: appendLiveMessage() adds the next message of live.json's
    // "upcoming" list to the current live post at once (newest first: before the post's first
    // entry), whether the broadcast is active or not. With a pace, one message is added for
    // every `pace` of the site's clock while the broadcast is active, counted from
    // setLivePace() or from the moment it becomes active again; zero (the default) adds
    // messages only on request. Paced messages are added when the live addresses are asked.
    void appendLiveMessage();
    void setLivePace(std::chrono::milliseconds pace);
    // The site's clock for the pace: seconds on any scale (the system clock unless set; an
    // empty function restores it). Called from the site's threads under its lock.
    void setClock(std::function<double()> clock);
    // Messages added to the live post so far (on request and by the pace).
    int liveMessagesAdded() const;

    // Forum accounts that cmd=login accepts, in addition to those of users.json.
    void addUser(std::string username, std::string password);
    // Forgets every login session, as when the forum's sessions time out.
    void expireSessions();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace demo
