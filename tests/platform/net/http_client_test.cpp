/*
 * Exercises the HTTP client against an in-process loopback server: GET bodies and statuses,
 * connection reuse, redirects, decompression, form POSTs, a cookie store shared by all clients,
 * cancellation, body size and time limits, and file downloads that replace their target all at
 * once. Each test fixture derives from HttpClientTest, which supplies a fresh loopback server, a
 * Gate for ordering server handler threads against the test, and a temporary folder of its own,
 * and clears the shared cookies before and after each test. When a test needs a request to be in
 * flight, its handler arrives at the gate and blocks until the test opens it. The fixture
 * destructor opens the gate, so no handler is left waiting when the server shuts down.
 */
#include "platform/net/http_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "demo_site/demo_site.h"
#include "platform/foundation/url_escape.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_files.h"

namespace platform::net {
namespace {

using kalvani::testing::readFile;
using kalvani::testing::writeFile;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Generous bound for anything that should happen at once; far below the client's own time-outs
// (15 s connect, 30 s stall), so a cancel that does not work fails the test.
constexpr auto kPrompt = 10s;

// Lets handlers wait for the test and for each other. Opened for good before the server stops.
class Gate {
  public:
    // Sets the flag under the lock and wakes every waiter. Nothing closes the gate again, so any
    // later wait() returns at once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Blocks with no time-out until open() has run. The predicate covers spurious wake-ups and an
    // open() that came before the wait.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }
    // Records one more handler reaching the gate and wakes waiters, so that waitForArrivals can
    // recheck its count.
    void arrive() {
        std::lock_guard lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
    }
    // Returns true once at least count arrivals have been recorded, or false after kPrompt.
    // Arrivals are never reset, so the count is cumulative over the whole test.
    bool waitForArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPrompt, [&] { return arrivals_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int arrivals_ = 0;
};

using kalvani::testing::LoopbackServer;

int boundSocket(sockaddr_in& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    address = {};
    address.sin_family = AF_INET;
    // sin_addr must hold network byte order, hence htonl.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // After a bind to port 0, only getsockname reveals which port was assigned. length must start
    // at the buffer's size.
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

// A loopback address where nothing listens: connections are refused.
std::string closedPortUrl() {
    sockaddr_in address{};
    // Binding and then closing gives a port that was just free and now has no listener.
    const int fd = boundSocket(address);
    ::close(fd);
    // ntohs converts the port back to host order for the decimal text.
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

// A peer that never answers: it listens but never accepts, and its queue is already full, so a
// new connection attempt either hangs unanswered or, if it gets in, never sees a reply.
class SilentPeer {
  public:
    SilentPeer() {
        sockaddr_in address{};
        listener_ = boundSocket(address);
        ::listen(listener_, 0);
        port_ = ntohs(address.sin_port);
        // Four non-blocking connects fill the listener's tiny accept queue. Because the sockets
        // are non-blocking, the constructor never waits for a handshake.
        for (int i = 0; i < 4; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            fillers_.push_back(filler);
        }
    }
    // Closes every filler socket and then the listener, so the port is released only when the peer
    // goes out of scope, after the test's call has ended.
    ~SilentPeer() {
        for (const int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// Returns the plain names of the entries directly inside folder, without recursing. They are
// sorted so that comparisons with expected vectors do not depend on directory order.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Splits an application/x-www-form-urlencoded body back into its pairs.
FormFields decodeForm(const std::string& body) {
    FormFields fields;
    if (body.empty()) return fields;
    std::istringstream in(body);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        const auto equals = pair.find('=');
        // Encoded names and values escape '=', so each pair must contain exactly one. For example,
        // "a=b%3Dc" splits at index 1 into "a" and "b%3Dc". A pair with no '=' or with two counts
        // as a test failure and is skipped.
        if (equals == std::string::npos || pair.find('=', equals + 1) != std::string::npos) {
            ADD_FAILURE() << "malformed pair: " << pair;
            continue;
        }
        // Each side is unescaped separately, so an escaped '&' or '=' inside a value comes back as
        // itself.
        fields.emplace_back(platform::unescapeUrl(pair.substr(0, equals)),
                            platform::unescapeUrl(pair.substr(equals + 1)));
    }
    return fields;
}

class HttpClientTest : public ::testing::Test {
  protected:
    // Clears the process-wide cookie store so no earlier login leaks in. The folder name joins the
    // process id and a counter, e.g. http_client_test.1234.3, so test processes and successive
    // tests never share a folder.
    HttpClientTest() {
        HttpClient::clearCookies();
        folder_ = fs::temp_directory_path() / ("http_client_test." + std::to_string(::getpid()) +
                                               "." + std::to_string(++counter_));
        fs::create_directories(folder_);
    }
    ~HttpClientTest() override {
        gate_.open();  // no handler may still be waiting when the server stops
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing inside a destructor.
        fs::remove_all(folder_, ignored);
        HttpClient::clearCookies();
    }

    LoopbackServer server_;
    Gate gate_;
    fs::path folder_;
    // Shared by every fixture instance in the process and bumped once per constructor.
    static inline int counter_ = 0;
};

// ---- GET ------------------------------------------------------------------------------------

TEST_F(HttpClientTest, GetReturnsTheBodyWhateverTheStatus) {
    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"/ok", 200, "hello"},
        {"/server-error", 500, "{\"message\":\"oops\"}"},
        {"/not-found", 404, "<html>missing page</html>"},
        {"/binary", 200, std::string("a\0b\xff", 4)},
        {"/empty", 200, ""},
    };
    // All routes are registered before the first request. Each handler captures its Case by value.
    for (const auto& c : cases) {
        server_->Get(c.path, [c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "application/octet-stream");
        });
    }
    HttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = client.getResponse(server_.url(c.path));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
        // No redirect happens here, so the final address is the one requested.
        EXPECT_EQ(response->finalUrl, server_.url(c.path));
        // get yields only the body, and it does so for 404 and 500 too.
        EXPECT_EQ(client.get(server_.url(c.path)), c.body);
    }
}

TEST_F(HttpClientTest, AClientKeepsItsConnectionFromOneCallToTheNext) {
    // The answer names the client's end of the connection it came over.
    server_->Get("/port", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    HttpClient client;
    // The server's remote_port is the client's local port. Equal answers therefore mean the same
    // TCP connection was reused, here by get and by download.
    const auto first = client.get(server_.url("/port"));
    ASSERT_TRUE(first);
    EXPECT_EQ(client.get(server_.url("/port")), first);
    const std::string file = (folder_ / "port.txt").string();
    ASSERT_TRUE(client.download(server_.url("/port"), file));
    EXPECT_EQ(readFile(file), *first);
    // Another client has a connection of its own.
    HttpClient other;
    const auto second = other.get(server_.url("/port"));
    ASSERT_TRUE(second);
    // A different port shows that the second client opened a connection of its own.
    EXPECT_NE(second, first);
}

TEST_F(HttpClientTest, GetWithoutACompleteAnswerGivesNothing) {
    server_->Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/loop");
    });
    server_->Get("/dropped", [](const httplib::Request&, httplib::Response& res) {
        // Declares 100000 bytes but sends only 1000, so the body falls short of its
        // Content-Length.
        res.set_content_provider(100000, "text/plain",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0)
                                         return false;  // closes the connection mid-body
                                     const std::string chunk(1000, 'x');
                                     sink.write(chunk.data(), chunk.size());
                                     return true;
                                 });
    });
    const std::vector<std::string> urls = {
        closedPortUrl(),           // connection refused
        server_.url("/loop"),      // endless redirects
        server_.url("/dropped"),   // connection dropped mid-body
        "not a url",               // malformed
        "file:///etc/hostname",    // not HTTP
        "ftp://127.0.0.1:1/file",  // not HTTP
    };
    HttpClient client;
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        // Both entry points report each of these failures as nullopt, never as a partial body.
        EXPECT_EQ(client.get(url), std::nullopt);
        EXPECT_EQ(client.getResponse(url), std::nullopt);
    }
}

TEST_F(HttpClientTest, FollowsRedirectsAndReportsTheFinalAddress) {
    server_->Get("/old",
                 [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
    server_->Get("/new", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("moved here", "text/plain");
    });
    HttpClient client;
    const auto response = client.getResponse(server_.url("/old"));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "moved here");
    // finalUrl is the address reached after the redirect, not the one asked for.
    EXPECT_EQ(response->finalUrl, server_.url("/new"));
}

TEST_F(HttpClientTest, CompressedAnswersArriveDecoded) {
    std::string text;
    // Thousands of lines of repeated non-ASCII text. The client must ask for gzip and still hand
    // back exactly these bytes.
    for (int i = 0; i < 2000; ++i) text += "строка " + std::to_string(i) + "\n";
    std::string acceptEncoding;
    server_->Get("/text", [&](const httplib::Request& req, httplib::Response& res) {
        acceptEncoding = req.get_header_value("Accept-Encoding");
        res.set_content(text, "text/plain; charset=utf-8");
    });
    HttpClient client;
    EXPECT_EQ(client.get(server_.url("/text")), text);
    // The request has to advertise gzip in its Accept-Encoding header.
    EXPECT_NE(acceptEncoding.find("gzip"), std::string::npos) << acceptEncoding;
}

// ---- POST -----------------------------------------------------------------------------------

TEST_F(HttpClientTest, PostSendsTheFormPairsInOrderEscapedAsUtf8) {
    std::string receivedBody;
    std::string contentType;
    server_->Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        receivedBody = req.body;
        contentType = req.get_header_value("Content-Type");
        res.status = 201;
        res.set_content("{\"success\":true}", "application/json");
    });
    // Several KiB once escaped (the test server takes forms up to 8 KiB).
    std::string longText;
    for (int i = 0; i < 50; ++i) longText += "Длинный ответ & ещё ";
    // Cases cover multi-byte text, reserved characters, a repeated name, an empty name and an
    // empty value, a long value, and an empty form.
    const std::vector<FormFields> forms = {
        {{"cmd", "post_reply"}, {"threadid", "93456"}, {"message", "Привет, мир! Ёжик"}},
        {{"z", "last? no: first"}, {"a", "a&b=c+d 100% ;/?:@$,#"}, {"a", "repeated name"}},
        {{"name with space", ""}, {"", "empty name"}},
        {{"message", longText}},
        {},
    };
    HttpClient client;
    for (const auto& form : forms) {
        // An empty form gets a fixed label, since front() would be undefined on it.
        SCOPED_TRACE(form.empty() ? std::string("empty form") : form.front().first);
        const auto response = client.postFormResponse(server_.url("/form"), form);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 201);
        EXPECT_EQ(response->body, "{\"success\":true}");
        // rfind at position 0 is a prefix test, so a charset parameter may follow the media type.
        EXPECT_EQ(contentType.rfind("application/x-www-form-urlencoded", 0), 0u) << contentType;
        // The body must match formUrlEncode byte for byte, so pair order and escaping are both
        // fixed.
        EXPECT_EQ(receivedBody, platform::formUrlEncode(form));
        EXPECT_TRUE(std::all_of(receivedBody.begin(), receivedBody.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) << "every non-ASCII byte is escaped";
        // Decoding must give back the same pairs in the same order, the repeated "a" included.
        EXPECT_EQ(decodeForm(receivedBody), form);
    }
    // A refused connection makes postForm yield nullopt.
    EXPECT_EQ(client.postForm(closedPortUrl(), forms.front()), std::nullopt);
}

// ---- Cookies --------------------------------------------------------------------------------

class HttpClientCookieTest : public HttpClientTest {
  protected:
    HttpClientCookieTest() {
        server_->Get("/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc123; Path=/; HttpOnly");
            res.set_content("{\"data\":{\"authenticated\":1}}", "application/json");
        });
        server_->Get("/lang", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "lang=ru; Path=/");
            res.set_content("ok", "text/plain");
        });
        server_->Get("/logout", [](const httplib::Request&, httplib::Response& res) {
            // Max-Age=0 tells the client to drop its session cookie.
            res.set_header("Set-Cookie", "session=; Path=/; Max-Age=0");
            res.set_content("bye", "text/plain");
        });
        // Echoes the cookies the request carried.
        server_->Get("/whoami", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        server_->Post("/reply", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        // Holds its answer until the gate opens.
        server_->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            gate_.arrive();
            gate_.wait();
            res.set_content("late", "text/plain");
        });
    }

    // Sorted so that tests do not depend on the order cookieNames returns.
    std::vector<std::string> sortedCookieNames() {
        auto names = HttpClient::cookieNames();
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HttpClientCookieTest, LoginOnOneClientCarriesOverToAnotherClientOnAnotherThread) {
    // The login runs on its own thread with its own client and is joined before checking. The
    // cookie can then only reach the later client through the store shared by all clients.
    std::thread([&] {
        HttpClient login;
        ASSERT_TRUE(login.get(server_.url("/login")).has_value());
    }).join();
    EXPECT_EQ(sortedCookieNames(), (std::vector<std::string>{"session"}));

    std::optional<std::string> seenByGet;
    std::optional<std::string> seenByPost;
    std::thread([&] {
        HttpClient other;
        seenByGet = other.get(server_.url("/whoami"));
        // A form POST carries the shared cookie just as the GET does.
        seenByPost = other.postForm(server_.url("/reply"), {{"cmd", "post_reply"}});
    }).join();
    EXPECT_EQ(seenByGet, "session=abc123");
    EXPECT_EQ(seenByPost, "session=abc123");
}

TEST_F(HttpClientCookieTest, ClearingAndServerDeletionForgetCookies) {
    HttpClient client;
    ASSERT_TRUE(client.get(server_.url("/login")));
    ASSERT_TRUE(client.get(server_.url("/lang")));
    EXPECT_EQ(sortedCookieNames(), (std::vector<std::string>{"lang", "session"}));

    ASSERT_TRUE(client.get(server_.url("/logout")));
    // The deletion from /logout removes session but leaves lang.
    EXPECT_EQ(sortedCookieNames(), (std::vector<std::string>{"lang"}));
    EXPECT_EQ(HttpClient().get(server_.url("/whoami")), "lang=ru");

    HttpClient::clearCookies();
    EXPECT_TRUE(HttpClient::cookieNames().empty());
    // get_header_value gives an empty string when the request carried no Cookie header at all.
    EXPECT_EQ(HttpClient().get(server_.url("/whoami")), "");
}

TEST_F(HttpClientCookieTest, ATransferStartedBeforeALoginDoesNotUndoItWhenItEnds) {
    HttpClient slow;
    // The slow GET starts first, and its handler blocks at the gate, so it is still in flight
    // while the login completes.
    auto late = std::async(std::launch::async, [&] { return slow.get(server_.url("/slow")); });
    // Makes sure the slow request has reached the server before the login starts, so the order of
    // the two is certain.
    ASSERT_TRUE(gate_.waitForArrivals(1));

    HttpClient login;
    ASSERT_TRUE(login.get(server_.url("/login")));
    // The slow transfer ends only after the login has stored its cookie.
    gate_.open();
    ASSERT_EQ(late.get(), "late");

    // Finishing the older transfer must not write back a cookie state without the session.
    EXPECT_EQ(sortedCookieNames(), (std::vector<std::string>{"session"}));
    EXPECT_EQ(HttpClient().get(server_.url("/whoami")), "session=abc123");
}

// ---- Cancel ---------------------------------------------------------------------------------

TEST_F(HttpClientTest, CancelFromAnotherThreadEndsAWaitingCallWithoutABody) {
    server_->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        gate_.arrive();
        gate_.wait();
        res.set_content("late", "text/plain");
    });
    server_->Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("fine", "text/plain");
    });
    HttpClient client;
    client.cancel();  // nothing in flight: no effect on later calls

    auto call = std::async(std::launch::async, [&] { return client.get(server_.url("/slow")); });
    // Ensures the call is waiting on the server before cancel is sent.
    ASSERT_TRUE(gate_.waitForArrivals(1));
    client.cancel();
    // A cancel that had no effect would leave the call blocked at the gate past kPrompt and fail
    // here.
    ASSERT_EQ(call.wait_for(kPrompt), std::future_status::ready);
    EXPECT_EQ(call.get(), std::nullopt);

    // The cancel stopped that transfer only.
    EXPECT_EQ(client.get(server_.url("/ok")), "fine");
}

// Cancels again and again until the call ends; returns whether it ended promptly.
template <typename Result>
bool cancelUntilDone(HttpClient& client, std::future<Result>& call) {
    const auto deadline = std::chrono::steady_clock::now() + kPrompt;
    // Polls every 20 ms and cancels after each miss, which covers a cancel that arrives before the
    // transfer has started. It gives up with false once kPrompt has passed.
    while (call.wait_for(20ms) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        client.cancel();
    }
    return true;
}

TEST_F(HttpClientTest, CancelReachesACallStillConnectingToAPeerThatNeverAnswers) {
    SilentPeer peer;
    HttpClient client;
    auto call = std::async(std::launch::async, [&] { return client.get(peer.url()); });
    // Repeated cancels are needed because the call may not have begun connecting when the first
    // cancel lands.
    ASSERT_TRUE(cancelUntilDone(client, call));
    EXPECT_EQ(call.get(), std::nullopt);
}

// ---- Limits ---------------------------------------------------------------------------------

class HttpClientLimitTest : public HttpClientTest {
  protected:
    // The site must be running before any case asks siteUrl for its base address.
    HttpClientLimitTest() { site_.start(); }
    std::string siteUrl(const std::string& path) const { return site_.baseUrl() + path; }

    demo::DemoSite site_;
};

TEST_F(HttpClientLimitTest, BodiesPastTheLimitFailWhateverTheirEncodingAndLength) {
    constexpr std::uint64_t kLimit = 200'000;
    // A plain answer that sends its length, one that does not, and a small gzip answer that
    // inflates far past the limit.
    server_->Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            // Sends 30 chunks of 10000 bytes, 300000 in all, well past the 200000 limit. Chunked
            // transfer carries no Content-Length.
            if (offset >= 300'000) {
                sink.done();
                return true;
            }
            const std::string chunk(10'000, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    const std::string news = "/forum/app/get_news.php";
    struct Case {
        const char* what;
        std::string url;
        demo::Fault fault;
        bool answered;
    };
    const Case cases[] = {
        {"an answer within the limit", siteUrl(news + "?forumid=2&"), demo::Fault(), true},
        {"a longer answer with its length", siteUrl(news + "?forumid=2&"),
         demo::Fault(demo::FaultKind::HugeBody).withSize(kLimit + 1), false},
        {"a longer answer without a length", server_.url("/chunked"), demo::Fault(), false},
        {"a gzip answer that inflates past it", siteUrl(news + "?forumid=2&"),
         demo::Fault(demo::FaultKind::InflatingBody).withSize(256u << 20), false},
    };
    HttpClient client;
    client.setMaxBodySize(kLimit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case resets the fault on the news path, and the first case clears it with a
        // default Fault. The chunked case is served by the loopback server, so the news fault does
        // not touch it.
        site_.setFault(news, c.fault);
        EXPECT_EQ(client.get(c.url).has_value(), c.answered);
        // The same limit governs download, and a rejected download leaves no file behind.
        EXPECT_EQ(client.download(c.url, (folder_ / "file").string()), c.answered);
        EXPECT_EQ(fs::exists(folder_ / "file"), c.answered);
        fs::remove(folder_ / "file");
    }

    // Without a limit of its own a client holds no more than the default in memory, but
    // downloads a file of any size.
    HttpClient defaults;
    // Inflates to 1 MiB past the default cap, so that get fails while download must keep all of
    // it.
    site_.setFault(news, demo::Fault(demo::FaultKind::InflatingBody)
                             .withSize(HttpClient::kDefaultMaxBodyBytes + (1u << 20)));
    EXPECT_EQ(defaults.get(siteUrl(news + "?forumid=2&")), std::nullopt);
    EXPECT_TRUE(defaults.download(siteUrl(news + "?forumid=2&"), (folder_ / "file").string()));
    EXPECT_GT(fs::file_size(folder_ / "file"), HttpClient::kDefaultMaxBodyBytes);
}

TEST_F(HttpClientLimitTest, AStalledTransferEndsWhenNothingMovedForTheIdleTime) {
    site_.setFault("/polls/8841.js", demo::Fault(demo::FaultKind::Stall));
    HttpClient client;
    // One second of no progress. The bounds below expect the call to end between 1 s and 2.5 s.
    client.setIdleTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.get(siteUrl("/polls/8841.js")), std::nullopt);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 1s);
    // libcurl's own low-speed check averages over several seconds and ended such a transfer
    // five to seven seconds late.
    EXPECT_LT(elapsed, 2500ms);
}

TEST_F(HttpClientLimitTest, ATimeLimitEndsATransferThatKeepsTrickling) {
    server_->Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            // A byte every 50 ms keeps data moving, so the idle check never fires and only the
            // total time limit can end the call.
            std::this_thread::sleep_for(50ms);
            return sink.write("x", 1);
        });
    });
    HttpClient client;
    // A fractional limit of 1.5 s. The call is expected to end between 1.5 s and 3 s.
    client.setTimeLimit(1.5);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.get(server_.url("/trickle")), std::nullopt);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 1500ms);
    EXPECT_LT(elapsed, 3s);
}

// ---- Download -------------------------------------------------------------------------------

class HttpClientDownloadTest : public HttpClientTest {
  protected:
    HttpClientDownloadTest() {
        server_->Get("/file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(fileBody_, "image/png");
        });
        server_->Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such file", "text/html");
        });
        server_->Get("/dropped", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "image/png",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0)
                                             return false;  // closes the connection mid-body
                                         const std::string chunk(1000, 'x');
                                         sink.write(chunk.data(), chunk.size());
                                         return true;
                                     });
        });
    }

    fs::path target() const { return folder_ / "a1b2.png"; }

    // The length of 18 is given explicitly because the literal contains NUL bytes, which would
    // otherwise end the string early.
    const std::string fileBody_ = std::string("\x89PNG\r\n\x1a\n\0\0payload", 18);
};

TEST_F(HttpClientDownloadTest, ReplacesTheTargetOnlyWithAnAcceptedCompleteAnswer) {
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> existing;  // content at the target before the download
        DownloadAccept accept;
        bool succeeds;
        std::optional<std::string> after;  // content at the target afterwards
    };
    const std::string refused = closedPortUrl();
    // SuccessOnly rejects the 404 page and AnyStatus keeps it. A body cut short or a refused
    // connection fails under either setting.
    const std::vector<Case> cases = {
        {"new file", server_.url("/file"), std::nullopt, DownloadAccept::SuccessOnly, true,
         fileBody_},
        {"replaces old file", server_.url("/file"), "old", DownloadAccept::SuccessOnly, true,
         fileBody_},
        {"404 leaves nothing", server_.url("/missing"), std::nullopt, DownloadAccept::SuccessOnly,
         false, std::nullopt},
        {"404 keeps old file", server_.url("/missing"), "old", DownloadAccept::SuccessOnly, false,
         "old"},
        {"404 page accepted", server_.url("/missing"), std::nullopt, DownloadAccept::AnyStatus,
         true, "no such file"},
        {"dropped leaves nothing", server_.url("/dropped"), std::nullopt, DownloadAccept::AnyStatus,
         false, std::nullopt},
        {"dropped keeps old file", server_.url("/dropped"), "old", DownloadAccept::SuccessOnly,
         false, "old"},
        {"refused leaves nothing", refused, std::nullopt, DownloadAccept::AnyStatus, false,
         std::nullopt},
    };
    HttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no target, then writes the old content if the case has any.
        fs::remove(target());
        if (c.existing) writeFile(target(), *c.existing);

        EXPECT_EQ(client.download(c.url, target().string(), c.accept), c.succeeds);

        if (c.after) {
            EXPECT_EQ(readFile(target()), *c.after);
            EXPECT_EQ(folderEntries(folder_),
                      std::vector<std::string>{target().filename().string()})
                << "no temporary file is left behind";
        } else {
            EXPECT_TRUE(folderEntries(folder_).empty())
                << "neither the target nor a temporary file";
        }
    }
}

TEST_F(HttpClientDownloadTest, FailsIntoAMissingFolderWithoutCreatingIt) {
    HttpClient client;
    const fs::path missing = folder_ / "no-such-folder" / "file.png";
    EXPECT_FALSE(client.download(server_.url("/file"), missing.string()));
    // Neither the missing folder nor any temporary file appears under folder_.
    EXPECT_TRUE(folderEntries(folder_).empty());
}

TEST_F(HttpClientDownloadTest, CancelledDownloadLeavesTheOldFileAndNoTemporary) {
    server_->Get("/stalls", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, "image/png",
                                 [this](size_t offset, size_t, httplib::DataSink& sink) {
                                     // After the first 1000 bytes the provider blocks on the gate,
                                     // so the download stalls mid-body until it is cancelled. The
                                     // gate opens only in the fixture destructor, and the provider
                                     // then returns false.
                                     if (offset > 0) {
                                         gate_.wait();
                                         return false;
                                     }
                                     const std::string chunk(1000, 'x');
                                     sink.write(chunk.data(), chunk.size());
                                     return true;
                                 });
    });
    writeFile(target(), "old");
    HttpClient client;
    auto call = std::async(std::launch::async, [&] {
        return client.download(server_.url("/stalls"), target().string());
    });
    ASSERT_TRUE(cancelUntilDone(client, call));
    EXPECT_FALSE(call.get());
    // The cancelled download leaves the earlier content in place.
    EXPECT_EQ(readFile(target()), "old");
    EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{target().filename().string()});
}

TEST_F(HttpClientDownloadTest, TwoDownloadsOfOneFileAtOnceNeverInterleave) {
    // 512 KiB sent in 4 KiB pieces, 128 chunks per body.
    static constexpr size_t kSize = 512 * 1024;
    static constexpr size_t kChunk = 4096;
    server_->Get("/letter", [this](const httplib::Request& req, httplib::Response& res) {
        // Takes the letter from the query, e.g. 'a' from /letter?c=a.
        const char letter = req.get_param_value("c").front();
        // Both transfers are in flight before either sends a byte.
        gate_.arrive();
        // Each handler holds until both requests have arrived, so the two bodies stream at the
        // same time. After kPrompt it goes on regardless.
        gate_.waitForArrivals(2);
        res.set_content_provider(
            kSize, "image/png", [letter](size_t offset, size_t, httplib::DataSink& sink) {
                // min trims a last chunk shorter than kChunk. With these sizes every chunk is
                // exactly 4096 bytes.
                const std::string chunk(std::min(kChunk, kSize - offset), letter);
                sink.write(chunk.data(), chunk.size());
                return true;
            });
    });
    const auto downloadLetter = [&](char letter) {
        HttpClient client;
        return client.download(server_.url(std::string("/letter?c=") + letter), target().string());
    };
    auto first = std::async(std::launch::async, downloadLetter, 'a');
    auto second = std::async(std::launch::async, downloadLetter, 'b');
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());

    const std::string content = readFile(target());
    ASSERT_EQ(content.size(), kSize);
    // Either download may finish last, but the file must never mix bytes from the two.
    EXPECT_TRUE(content == std::string(kSize, 'a') || content == std::string(kSize, 'b'))
        << "the file holds one whole body";
    EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{target().filename().string()});
}

}  // namespace
}  // namespace platform::net
