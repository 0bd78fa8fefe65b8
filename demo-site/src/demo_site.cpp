/*
 * Serves the demo site over HTTP. The library hands each request to Impl::serve, which records it
 * and picks its fault switch under the mutex, waits out any delay, then builds either a fault
 * answer or the normal one from answer(); answer() routes by path to the news, forum, live, feed,
 * collector or static-file handlers. The fixtures, switches, records, sessions, file versions and
 * live pace sit in Impl behind its one mutex, and members named "Locked" expect the caller to hold
 * it. start() binds and runs the listener thread; stop() sets `stopping`, wakes waiting delays and
 * stalls, stops the server, shuts idle connections and joins the listener.
 */
#include "demo_site/demo_site.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ascii_case.h"
#include "connection_drop.h"
#include "fixtures.h"
#include "forum_markup.h"
#include "hostile_bodies.h"

#ifndef DEMO_SITE_DATA_DIR
// The build may define the folder; this relative fallback is resolved against the process's
// working directory when files are opened.
#define DEMO_SITE_DATA_DIR "demo-site/data"
#endif

namespace demo {
namespace {

namespace fs = std::filesystem;

// Content types of the replies; a Reply starts with kJson unless a handler names another.
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";
// The cookie that login() sets and postReply() reads back through sessionFromCookie().
constexpr const char* kSessionCookie = "bb_sessionhash";
// The only address the server binds to, and the host of every address built by baseUrlLocked().
constexpr const char* kHost = "127.0.0.1";

// The paths that answer() routes on; fault switches are keyed by the same paths.
constexpr const char* kNewsPath = "/forum/app/get_news.php";
constexpr const char* kForumPath = "/forum/app/request.php";
constexpr const char* kPushPath = "/forum/app/push/enable_push.php";
constexpr const char* kLiveStatusPath = "/forum/app/live.txt";
constexpr const char* kCollectPath = "/collect";
constexpr const char* kFeedPath = "/rss.xml";
constexpr const char* kXml = "application/rss+xml; charset=utf-8";

// Size of the library's thread pool. Connections beyond this many wait in its queue until a worker
// is free.
constexpr int kWorkers = 32;
// How many requests one kept-alive connection may carry, and how many idle seconds the server
// waits for the next one.
constexpr size_t kKeepAliveRequests = 1000;
constexpr time_t kKeepAliveSeconds = 5;

// Page sizes used when "perpage" is absent; perPageParam() clamps any value to 1..kMaxPerPage.
// kPreviewSize is the default of "preview_size" and of {{SIZE}}.
constexpr int kNewsPerPage = 25;
constexpr int kCydiaPerPage = 10;
constexpr int kCommentsPerPage = 20;
constexpr int kMaxPerPage = 100;
constexpr int kPreviewSize = 70;

// The hostile switches' defaults.
constexpr uint64_t kInflatedSize = uint64_t{1} << 30;  // 1 GiB
// Defaults taken when Fault::size is 0: the body size of HugeBody, the nesting depth of
// DeepDocument and the image count of ManyImages.
constexpr uint64_t kHugeBodySize = 50'000'000;
constexpr int kDeepNesting = 3000;
constexpr std::uint64_t kManyImages = 10000;
// Bytes a stalled answer sends before it stops.
constexpr size_t kStallPrefix = 16;
// What a site sends where it took a text in another encoding: an overlong "/", an encoded
// surrogate, a lone 0xFF, a cut three-byte sequence and "Привет" in windows-1251.
constexpr std::string_view kIllFormedBytes =
    "\xC0\xAF \xED\xA0\x80 \xFF \xE2\x82 \xCF\xF0\xE8\xE2\xE5\xF2 ";

// Body of the ServerError switch, sent with status 500.
const char kErrorPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>500 Internal Server "
    "Error</title></head>"
    "<body><h1>Internal Server Error</h1><p>Сервер временно не может обработать "
    "запрос.</p></body></html>";
// Body of the NonJsonBody switch, sent with status 200 and an HTML content type where the client
// expects JSON.
const char kMaintenancePage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Технические работы</title></head>"
    "<body><p>На сайте ведутся технические работы. Пожалуйста, зайдите позже.</p></body></html>";
// Body of every 404 answer, through notFound().
const char kNotFoundPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>404 Not Found</title></head>"
    "<body><h1>Страница не найдена</h1></body></html>";
// A transparent 1x1 GIF, the answer of the analytics collector.
const unsigned char kPixel[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04,
                                0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

// An answer before it is applied to the httplib response in serve(): status, body, content type
// and extra headers.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = kJson;
    // Copied onto the response in order; sameVersion() looks for ETag and Last-Modified among
    // them.
    std::vector<std::pair<std::string, std::string>> headers;
};

// Whether an If-Range value names the version the reply carries (its ETag or Last-Modified).
// A reply without validators is no file version: the range stands.
bool sameVersion(const Reply& reply, const std::string& ifRange) {
    // Example: headers ETag "\"ab-3\"" and a Last-Modified date. An If-Range of "\"ab-3\"" is the
    // same version, any other value is not, and a reply with neither header keeps the range.
    bool versioned = false;
    for (const auto& [name, value] : reply.headers) {
        if (name != "ETag" && name != "Last-Modified") continue;
        versioned = true;
        if (value == ifRange) return true;
    }
    // Reached only when no validator matched: false for a versioned reply, true for one without
    // validators.
    return !versioned;
}

// Every JSON answer goes out with status 200 and no extra headers; a refusal or an unknown command
// is told in the body, not by the status.
Reply jsonReply(const Json& value) {
    // Texts that arrived in a request may hold broken UTF-8; they go out with replacement
    // characters.
    return {200, value.dump(-1, ' ', false, Json::error_handler_t::replace), kJson, {}};
}

Reply notFound() {
    return {404, kNotFoundPage, kHtml, {}};
}

// The search resumes after the inserted text, so a replacement holding `from` is not scanned
// again: "aXa" with "a" -> "aa" gives "aaXa", then "aaXaa", then stops. An empty `from` returns at
// once, as it would match everywhere and never advance.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

// Fixture texts write the site's own address as {{BASE}}, the store page as {{STORE}} and the
// requested preview size as {{SIZE}}; they are filled in when served.
struct Placeholders {
    // The site's base address, as baseUrlLocked() builds it.
    std::string base;
    // The store page, baseUrl() + "/store/kalvani" unless storePageUrl is set.
    std::string store;
    // The preview size as decimal text.
    std::string size;
};

// Walks arrays and objects recursively and rewrites strings in place. A string without "{{" is
// skipped untouched. {{STORE}} is filled before {{BASE}}, so a store address that itself holds
// {{BASE}} gets the base filled in too.
void expand(Json& value, const Placeholders& p) {
    if (value.is_string()) {
        std::string& s = value.get_ref<std::string&>();
        if (s.find("{{") == std::string::npos) return;
        replaceAll(s, "{{STORE}}", p.store);
        replaceAll(s, "{{BASE}}", p.base);
        replaceAll(s, "{{SIZE}}", p.size);
    } else if (value.is_structured()) {
        for (auto& item : value) expand(item, p);
    }
}

// Absent and empty parameters both give "", so callers cannot tell them apart.
std::string param(const httplib::Request& req, const char* name) {
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// nullopt when the parameter is absent; otherwise whatever parseInteger makes of its text.
std::optional<int64_t> intParam(const httplib::Request& req, const char* name) {
    return req.has_param(name) ? parseInteger(req.get_param_value(name)) : std::nullopt;
}

// The fallback is clamped like a sent value. Example: perpage=500 gives 100, perpage=0 or -3 gives
// 1, no perpage gives `fallback`.
int perPageParam(const httplib::Request& req, int fallback) {
    return static_cast<int>(
        std::clamp<int64_t>(intParam(req, "perpage").value_or(fallback), 1, kMaxPerPage));
}

// The client adds one more "?" behind the live-blog addresses, so "json=1?" counts as json=1.
bool wantsJson(const httplib::Request& req) {
    // Any value beginning with "1" counts, so "10" asks for JSON too; "0" or no json parameter
    // does not.
    return param(req, "json").starts_with("1");
}

// Splits the Cookie header at ";", skips leading spaces of each part and keeps the value after
// "bb_sessionhash=". When the cookie appears twice the last one wins. Example: "a=1;
// bb_sessionhash=abc" gives "abc"; no such cookie gives "".
std::string sessionFromCookie(const std::string& header) {
    const std::string name = std::string(kSessionCookie) + "=";
    std::string token;
    std::istringstream in(header);
    for (std::string part; std::getline(in, part, ';');) {
        size_t start = part.find_first_not_of(' ');
        if (start != std::string::npos && part.compare(start, name.size(), name) == 0)
            token = part.substr(start + name.size());
    }
    return token;
}

// Strips only ASCII space, tab, CR and LF; text of nothing but these gives "". postReply() uses it
// to refuse blank messages.
std::string trim(const std::string& s) {
    const char* ws = " \t\r\n";
    size_t first = s.find_first_not_of(ws);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// Lowercased, so "photo.PNG" finds the ".png" entry of contentTypeFor().
std::string lowerExtension(const fs::path& p) {
    return asciiLower(p.extension().string());
}

// A strong entity tag of the bytes (FNV-1a and the length), quoted.
std::string entityTag(const std::string& bytes) {
    // The content's hash and its length, both in hex, form the tag. Different bytes give a
    // different tag, and the same bytes give the same tag across restarts. Example: a 255-byte
    // file ends in "-ff\"".
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    char text[48];
    std::snprintf(text, sizeof text, "\"%016llx-%zx\"", static_cast<unsigned long long>(hash),
                  bytes.size());
    return text;
}

// An HTTP date ("Sun, 14 Dec 2025 09:48:00 GMT").
std::string httpDate(std::time_t time) {
    // gmtime_r fills the fields in UTC, matching the fixed "GMT" in the format.
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

// Never answers below 1: a missing or unreadable file gives 1, and any earlier time is raised to
// 1.
std::time_t fileTime(const fs::path& file) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return 1;
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::max<std::time_t>(
        1, std::chrono::system_clock::to_time_t(
               std::chrono::time_point_cast<std::chrono::system_clock::duration>(system)));
}

// Extensions outside the table, or no extension at all, are served as application/octet-stream.
std::string contentTypeFor(const fs::path& p) {
    static const std::map<std::string, std::string> types = {
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".js", "application/javascript; charset=utf-8"},
        {".html", kHtml},
        {".css", "text/css; charset=utf-8"},
        {".txt", kText},
        {".json", kJson}};
    auto it = types.find(lowerExtension(p));
    return it == types.end() ? "application/octet-stream" : it->second;
}

// JSON of the answer's shape whose members all have the wrong types.
std::string wrongTypesBody(const std::string& path, const std::string& cmd) {
    // Each known path and command gets a body of its expected shape whose members have other
    // types; any other path gets a generic object whose usual members are all mistyped.
    if (path == kNewsPath)
        return R"({"posts":[{"thread_id":{"id":318541},"forum_id":[2],"post_id":true,"title":["Заголовок"],)"
               R"("dateline":true,"text":17,"show_on_index":{"value":1},"username":null,"preview_image":[]},)"
               R"("not a post",42,null]})";
    if (path == kForumPath && cmd == "get_thread")
        return R"({"data":{"posts":{"0":{"post_id":1,"text":["<b>текст</b>"]}}}})";
    if (path == kForumPath && cmd == "login")
        return R"({"data":["authenticated"],"message":{"text":"Incorrect login."}})";
    if (path == kForumPath && cmd == "post_reply")
        return R"({"success":"нет","message":["Ошибка"]})";
    if (path == "/live" || path == "/live/") return R"({"posts":[{"url":48213}]})";
    if (path.starts_with("/live/"))
        return R"({"post":{"content":["<p>текст</p>"],"attachments":{"url":true}}})";
    return R"({"posts":"none","data":7,"message":[],"success":"maybe"})";
}

// The opening and closing of an answer's JSON around its list of records.
std::pair<std::string, std::string> recordsFrame(const std::string& path, const std::string& cmd) {
    // Only cmd=get_thread nests its records in data.posts; every other answer lists them in a
    // top-level "posts". InflatingBody, HugeBody and NullRecords all wrap their records in this
    // frame.
    if (path == kForumPath && cmd == "get_thread") return {R"({"data":{"posts":[)", "]}}"};
    return {R"({"posts":[)", "]}"};
}

// Records that are null, or whose every member is null.
std::string nullRecordsBody(const std::string& path, const std::string& cmd) {
    // Example for the news path: {"posts":[null,{...every member null...},null]}, so both a null
    // record and a record of nulls reach the client.
    const auto [head, tail] = recordsFrame(path, cmd);
    return head +
           R"(null,{"thread_id":null,"post_id":null,"forum_id":null,"title":null,"text":null,)"
           R"("dateline":null,"username":null,"show_on_index":null,"preview_image":null},null)" +
           tail;
}

// One record of a huge answer: a news post with a long text.
std::string hugeRecord() {
    // One news post of a little under a kilobyte, mostly a 900-character text; RepeatedBody
    // repeats it between the frame's head and tail up to the requested size.
    return R"({"thread_id":"9000000001","forum_id":"2","show_on_index":"1","post_id":"1",)"
           R"("title":"Огромный ответ","dateline":"1765700000","username":"flood","text":"<p>)" +
           std::string(900, 'x') + R"(</p>"})";
}

// The list of posts of a decoded answer ("posts", or "posts" of "data"); null when it has none.
Json* postsOf(Json& answer) {
    // A "data" object wins over a top-level "posts", as get_thread answers nest their posts there.
    // Anything other than an array gives null, and callers then return the body unchanged.
    if (!answer.is_object()) return nullptr;
    Json* posts = answer.contains("data") && answer["data"].is_object() ? &answer["data"]["posts"]
                                                                        : &answer["posts"];
    return posts->is_array() ? posts : nullptr;
}

// The answer with `change` applied to the text of each of its posts.
template <class Change>
std::string changeTexts(const std::string& body, Change change) {
    // Parsed with exceptions off, so an unparsable body, such as the HTML page of another switch,
    // yields no posts and comes back unchanged. Posts without a string "text" keep their fields.
    Json answer = Json::parse(body, nullptr, false);
    Json* posts = postsOf(answer);
    if (!posts) return body;
    for (Json& post : *posts) {
        if (post.is_object() && post.contains("text") && post["text"].is_string())
            post["text"] = change(post["text"].get<std::string>());
    }
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The answer with kIllFormedBytes in front of the title of its first post that has one.
std::string withIllFormedTitle(const std::string& body) {
    // The bytes go in after the answer is written: JSON text of the library is UTF-8 throughout.
    static const std::string kMarker = "{{ILL_FORMED}}";
    // Only the first post that has a string title gets the marker. The marker is swapped for the
    // raw bytes after dump(), since the bytes cannot live inside the library's JSON strings.
    // Without such a post the body is returned unchanged.
    Json answer = Json::parse(body, nullptr, false);
    Json* posts = postsOf(answer);
    if (!posts) return body;
    for (Json& post : *posts) {
        if (!post.is_object() || !post.contains("title") || !post["title"].is_string()) continue;
        post["title"] = kMarker + post["title"].get<std::string>();
        std::string out = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
        replaceAll(out, kMarker, std::string(kIllFormedBytes));
        return out;
    }
    return body;
}

// Closes the request's connection without an answer. Should the socket not be found, the answer
// announces a body and sends none, which the client also sees as a broken transfer.
void dropConnection(const httplib::Request& req, httplib::Response& res) {
    // The socket is found by the request's two ports; on success the handler returns and no answer
    // is written.
    if (shutDownConnection(req.local_port, req.remote_port)) return;
    // The fallback announces one byte of body and its provider writes none: returning false ends
    // the transfer short of the announced length.
    res.status = 200;
    res.set_content_provider(size_t{1}, "text/plain",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
}

// Markup inside a CDATA section; a "]]>" in it is split over two sections.
std::string cdata(const std::string& text) {
    // Example: "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>", two sections whose text joins back
    // to "a]]>b".
    std::string body = text;
    replaceAll(body, "]]>", "]]]]><![CDATA[>");
    return "<![CDATA[" + body + "]]>";
}

// An RFC 822 date in UTC, as RSS wants it.
std::string rfc822Date(int64_t seconds) {
    // Day and month names come from fixed tables rather than strftime, so they do not follow the
    // process's locale. Example: 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

// A string is returned as is and a number as its JSON text (42 gives "42"); a missing member or
// one of any other type gives "".
std::string wireText(const Json& post, const char* key) {
    auto it = post.find(key);
    if (it == post.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

}  // namespace

// Linear search in arrival order: the first value wins when a name repeats, and nullopt means the
// name never came.
std::optional<std::string> RequestRecord::param(std::string_view name) const {
    for (const auto& [key, value] : params)
        if (key == name) return value;
    return std::nullopt;
}

// All state behind the site: the fixtures, the server and its listener, the fault switches, the
// request log, the sessions, the file versions and the live pace. Request handlers and public
// members share it through `mutex`.
struct DemoSite::Impl {
    explicit Impl(const fs::path& dataDir) : data(Fixtures::load(dataDir)) {}

    // Mutable so that const members such as port() and requests() can lock it.
    mutable std::mutex mutex;
    // Waited on together with `stopping` by delays in serve() and by stalled answers; stop()
    // notifies it after setting `stopping`.
    std::condition_variable wake;  // cuts delays short when the site stops
    // Loaded once by the constructor; comments, users and the live posts change it afterwards,
    // always under the lock.
    Fixtures data;
    // Non-null from a successful start() to the end of stop(); running() tests exactly this.
    std::unique_ptr<httplib::Server> server;
    // Runs listen_after_bind() until the server stops; stop() joins it.
    std::thread listener;
    uint16_t port = 0;
    // Set by stop() before it notifies `wake`, cleared again by start().
    bool stopping = false;
    // Empty means the default store page built by placeholdersLocked().
    std::string storePageUrl;
    // Keyed by (path, cmd); an empty cmd marks the switch for the whole path.
    std::map<std::pair<std::string, std::string>, Fault> faults;  // (path, cmd)
    // Every request in arrival order; only resetRequests() empties it.
    std::vector<RequestRecord> records;
    // Tokens issued by login(); stop() and expireSessions() forget them all.
    std::map<std::string, std::string> sessions;  // session token -> user name
    struct FileVersion {
        std::string bytes;
        std::time_t modified = 0;
    };
    // Keyed by the request path as sent, before the preview-size folder is removed.
    std::map<std::string, FileVersion> fileContents;  // path -> bytes served instead of the file
    // Seeded once from std::random_device; draws the login tokens.
    std::mt19937_64 random{std::random_device{}()};
    // Empty means the system clock; see nowLocked().
    std::function<double()> clock;
    // The Live broadcast's pace: messages added so far, and the pace's start and count.
    int liveAdded = 0;
    // Zero or less turns pacing off in catchUpLiveLocked().
    std::chrono::milliseconds livePace{0};
    // Clock reading the pace counts from; reset by setLivePace() and by setLiveActive(true) on an
    // idle broadcast.
    double livePaceStart = 0;
    // Paces counted since livePaceStart. It may run ahead of the messages actually added once the
    // per-call cap has skipped some.
    int64_t livePaced = 0;

    // Under the lock.
    std::string baseUrlLocked() const {
        return "http://" + std::string(kHost) + ":" + std::to_string(port);
    }
    // Every placeholder set is built from the current port and store page, so the addresses in an
    // answer follow the port actually bound.
    Placeholders placeholdersLocked(std::string size = std::to_string(kPreviewSize)) const {
        std::string base = baseUrlLocked();
        return {base, storePageUrl.empty() ? base + "/store/kalvani" : storePageUrl,
                std::move(size)};
    }

    // The handler of every GET and POST; see its definition.
    void serve(const httplib::Request& req, httplib::Response& res);
    // Routes by path to the handlers below; fault kinds that alter the normal answer call it as
    // well.
    Reply answer(const httplib::Request& req);
    Reply news(const httplib::Request& req);
    Reply forum(const httplib::Request& req);
    Reply login(const httplib::Request& req);
    Reply postReply(const httplib::Request& req);
    Reply liveStatus();
    Reply liveBlog(const httplib::Request& req);
    // Under the lock.
    double nowLocked() const;
    void appendLiveMessageLocked();
    void catchUpLiveLocked();
    Reply staticFile(const httplib::Request& req);
    Reply feed(const httplib::Request& req);
};

// Records first, then matches a fault switch, waits out the delay, builds the reply by fault kind,
// and finally applies Range rules and writes the response. Only the record and the switch lookup
// run under the lock; the delay wait takes it again through `wake`.
void DemoSite::Impl::serve(const httplib::Request& req, httplib::Response& res) {
    RequestRecord record;
    record.method = req.method;
    record.path = req.path;
    // The raw query after the first "?", as sent; the decoded parameters are kept apart in
    // record.params.
    if (size_t q = req.target.find('?'); q != std::string::npos)
        record.query = req.target.substr(q + 1);
    record.body = req.body;
    record.cookie = req.get_header_value("Cookie");
    record.range = req.get_header_value("Range");
    record.ifRange = req.get_header_value("If-Range");
    for (const auto& [key, value] : req.params) record.params.emplace_back(key, value);
    // Taken from the decoded parameters, so a cmd in the query and one in a POST form both count.
    const std::string cmd = param(req, "cmd");

    std::optional<Fault> fault;
    {
        std::lock_guard lock(mutex);
        // Logged before any delay or fault, so even dropped or stalled requests count in
        // requests() and requestCount().
        records.push_back(std::move(record));
        // A switch hits when every wanted parameter is present with the wanted value; a switch
        // without params hits every request.
        const auto hits = [&req](const Fault& candidate) {
            return std::all_of(candidate.params.begin(), candidate.params.end(),
                               [&req](const auto& wanted) {
                                   return req.has_param(wanted.first) &&
                                          req.get_param_value(wanted.first) == wanted.second;
                               });
        };
        // The command's own switch is tried first. When there is none, or its parameters do not
        // match, the whole-path switch is tried. A request without cmd only meets whole-path
        // switches.
        auto it = cmd.empty() ? faults.end() : faults.find({req.path, cmd});
        if (it == faults.end() || !hits(it->second)) it = faults.find({req.path, std::string()});
        if (it != faults.end() && hits(it->second)) {
            fault = it->second;
            // Each hit counts down `times`, and the switch is erased when it reaches 0. Example:
            // onlyTimes(2) hits twice, leaving 1 after the first request, and the third request is
            // answered normally.
            if (it->second.times && --*it->second.times <= 0) faults.erase(it);
        }
    }

    if (fault && fault->delay.count() > 0) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value: true when the site is stopping, including when
        // it already was on entry. The request is then dropped; otherwise the full delay elapsed
        // and the answer goes on.
        if (wake.wait_for(lock, fault->delay, [&] { return stopping; })) {
            lock.unlock();
            dropConnection(req, res);
            return;
        }
    }

    // Defaults to an empty 200 JSON reply; each branch of the switch below either fills it or
    // writes the response itself and returns.
    Reply reply;
    bool truncate = false;
    switch (fault ? fault->kind : FaultKind::None) {
        case FaultKind::DropConnection:
            dropConnection(req, res);
            return;
        case FaultKind::ServerError:
            reply = {500, kErrorPage, kHtml, {}};
            break;
        case FaultKind::NonJsonBody:
            reply = {200, kMaintenancePage, kHtml, {}};
            break;
        case FaultKind::WrongJsonTypes:
            reply = {200, wrongTypesBody(req.path, cmd), kJson, {}};
            break;
        // The normal answer is built first; `truncate` makes the end of serve() cut it after the
        // Range handling.
        case FaultKind::TruncatedBody:
            truncate = true;
            reply = answer(req);
            break;
        // The inflating body is wrapped in the records frame with an open text member between head
        // and tail. The shared pointer keeps the gzip bytes alive in the provider lambda after
        // this call returns, and the min() keeps the last write inside them.
        case FaultKind::InflatingBody: {
            const auto [head, tail] = recordsFrame(req.path, cmd);
            const auto gzip =
                inflatingGzip(head + R"({"thread_id":"318541","post_id":"1","text":")",
                              "\"}" + tail, fault->size ? fault->size : kInflatedSize);
            res.status = 200;
            // Content-Encoding tells the client to inflate what it receives; the announced length
            // is the compressed size.
            res.set_header("Content-Encoding", "gzip");
            res.set_content_provider(gzip->size(), kJson,
                                     [gzip](size_t offset, size_t length, httplib::DataSink& sink) {
                                         return sink.write(gzip->data() + offset,
                                                           std::min(length, gzip->size() - offset));
                                     });
            return;
        }
        // The body is never built whole here: the provider asks RepeatedBody for the bytes at the
        // current offset, at most 65536 per call, until the announced size is sent.
        case FaultKind::HugeBody: {
            const auto [head, tail] = recordsFrame(req.path, cmd);
            auto body = std::make_shared<RepeatedBody>(head, hugeRecord(), tail,
                                                       fault->size ? fault->size : kHugeBodySize);
            res.status = 200;
            res.set_content_provider(static_cast<size_t>(body->size()), kJson,
                                     [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                         const std::string chunk =
                                             body->bytesAt(offset, std::min<size_t>(length, 65536));
                                         return sink.write(chunk.data(), chunk.size());
                                     });
            return;
        }
        case FaultKind::NullRecords:
            reply = {200, nullRecordsBody(req.path, cmd), kJson, {}};
            break;
        // The same image is served whatever was asked, JSON addresses included.
        case FaultKind::HugeImage:
            reply = {200, hugePng(), "image/png", {}};
            break;
        // The provider writes only the first `prefix` bytes, then blocks on `wake` until the site
        // stops and returns false, ending the transfer. It captures `this`, so it relies on Impl
        // outliving the server, which stop() ensures by joining the listener before the destructor
        // ends.
        case FaultKind::Stall: {
            // The start of the normal answer, then silence until the site stops.
            Reply normal = answer(req);
            auto body = std::make_shared<std::string>(std::move(normal.body));
            // Example: a 10-byte body sends 5 bytes, a 100-byte body sends 16, so at most half of
            // a short answer goes out.
            const size_t prefix = std::min(kStallPrefix, body->size() / 2);
            res.status = normal.status;
            res.set_content_provider(
                body->size(), normal.contentType,
                [this, body, prefix](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset < prefix) return sink.write(body->data() + offset, prefix - offset);
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [&] { return stopping; });
                    return false;
                });
            return;
        }
        // Every post's text is rewrapped 3000 elements deep by deeplyNested(); bodies without
        // posts pass unchanged.
        case FaultKind::DeepDocument:
            reply = answer(req);
            reply.body = changeTexts(reply.body, [](const std::string& text) {
                return deeplyNested(text, kDeepNesting);
            });
            break;
        // Fault::size doubles as the image count here; 0 takes kManyImages.
        case FaultKind::ManyImages: {
            reply = answer(req);
            const std::uint64_t count = fault->size ? fault->size : kManyImages;
            reply.body = changeTexts(reply.body, [count](const std::string& text) {
                return withManyImages(text, count);
            });
            break;
        }
        case FaultKind::IllFormedText:
            reply = answer(req);
            reply.body = withIllFormedTitle(reply.body);
            break;
        // No switch, or a switch with only a delay: the normal answer.
        case FaultKind::None:
            reply = answer(req);
            break;
    }

    // A Range request whose If-Range names another version than the one served gets the whole
    // file. httplib applies the parsed ranges of the request itself, so they are dropped here.
    if (req.has_header("Range") && req.has_header("If-Range") &&
        !sameVersion(reply, req.get_header_value("If-Range"))) {
        // The handler receives the request as const, yet the library reads `ranges` from it after
        // the handler returns; clearing them makes it send the whole body.
        const_cast<httplib::Request&>(req).ranges.clear();
        res.status = 200;
    }
    // A whole answer to a request with a Range header keeps httplib's own status, so that the
    // range it applies goes out as "206 Partial Content" rather than as a whole 200 answer.
    if (!(reply.status == 200 && req.has_header("Range"))) res.status = reply.status;
    // Validators and cookies from the reply, such as ETag or Set-Cookie, are set before the body.
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!truncate) {
        res.set_content(std::move(reply.body), reply.contentType.c_str());
        return;
    }
    // The full length is announced, half of the bytes are sent, then the connection closes.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    const size_t cut = body->size() / 2;
    res.set_content_provider(body->size(), reply.contentType,
                             [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= cut) return false;
                                 return sink.write(body->data() + offset, cut - offset);
                             });
}

// HEAD counts as GET. The forum path and the collector answer any method; postReply() checks for
// POST itself. A live address without json=1 falls through to the static files, and any other
// non-GET request gets 404.
Reply DemoSite::Impl::answer(const httplib::Request& req) {
    const std::string& path = req.path;
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (path == kNewsPath && get) return news(req);
    if (path == kForumPath) return forum(req);
    if (path == kPushPath && get) return {200, "OK", kText, {}};
    if (path == kFeedPath && get) return feed(req);
    if (path == kLiveStatusPath && get) return liveStatus();
    if (path == kCollectPath)
        return {200,
                std::string(reinterpret_cast<const char*>(kPixel), sizeof kPixel),
                "image/gif",
                {}};
    if ((path == "/live" || path.starts_with("/live/")) && get && wantsJson(req))
        return liveBlog(req);
    if (get) return staticFile(req);
    return notFound();
}

// News pages: forumid with show_on_index 1 lists the forum's top threads, with 0 (or none) the
// threads that are not top; pages are numbered from 0. threadid instead asks for one head post.
Reply DemoSite::Impl::news(const httplib::Request& req) {
    // Example: preview_size=0 becomes 1, 10000 becomes 4096, and no preview_size gives 70.
    const int64_t previewSize =
        std::clamp<int64_t>(intParam(req, "preview_size").value_or(kPreviewSize), 1, 4096);
    std::lock_guard lock(mutex);
    const Placeholders p = placeholdersLocked(std::to_string(previewSize));
    Json posts = Json::array();
    // Copies the thread's record, drops "text" when the full text is not wanted, then fills in the
    // placeholders.
    auto add = [&](const Thread& t, bool fullText) {
        Json post = t.wire;
        if (!fullText) post.erase("text");
        expand(post, p);
        posts.push_back(std::move(post));
    };
    // A single thread defaults to its full text (fulltext=1), while forum pages default to none.
    // An unknown or non-positive id gives an empty "posts" list.
    if (req.has_param("threadid")) {
        auto id = intParam(req, "threadid");
        const bool fullText = intParam(req, "fulltext").value_or(1) != 0;
        if (id && *id > 0)
            if (const Thread* t = data.thread(static_cast<uint64_t>(*id))) add(*t, fullText);
    } else if (auto forumId = intParam(req, "forumid")) {
        const bool top = intParam(req, "show_on_index").value_or(0) != 0;
        const bool fullText = intParam(req, "fulltext").value_or(0) != 0;
        const int perPage = perPageParam(req, kNewsPerPage);
        // Pages count from 0; a negative page or one beyond INT32_MAX gives an empty list instead
        // of a call to newsPage().
        const int64_t page = intParam(req, "pagenumber").value_or(0);
        if (page >= 0 && page <= INT32_MAX)
            for (const Thread* t : data.newsPage(*forumId, top, perPage, static_cast<int>(page)))
                add(*t, fullText);
    }
    Json answer = Json::object();
    answer["posts"] = std::move(posts);
    return jsonReply(answer);
}

// Comment pages count from 1, unlike news pages. A missing or bad id or page gives
// {"data":{"posts":[]}}. The placeholders are built anew for each post.
Reply DemoSite::Impl::forum(const httplib::Request& req) {
    const std::string cmd = param(req, "cmd");
    if (cmd == "get_thread") {
        auto id = intParam(req, "threadid");
        const int perPage = perPageParam(req, kCommentsPerPage);
        const int64_t page = intParam(req, "pagenumber").value_or(1);
        std::lock_guard lock(mutex);
        Json posts = Json::array();
        if (id && *id > 0 && page >= 1 && page <= INT32_MAX) {
            for (Json& post :
                 data.commentPage(static_cast<uint64_t>(*id), perPage, static_cast<int>(page))) {
                expand(post, placeholdersLocked());
                posts.push_back(std::move(post));
            }
        }
        Json answer = Json::object();
        answer["data"] = Json::object();
        answer["data"]["posts"] = std::move(posts);
        return jsonReply(answer);
    }
    if (cmd == "login") return login(req);
    if (cmd == "post_reply") return postReply(req);
    // Any other or missing command answers success false with status 200.
    Json answer = {{"success", false}, {"message", "Неизвестная команда."}};
    return jsonReply(answer);
}

// Refuses an unknown user, an empty user name or a wrong password with one and the same message.
Reply DemoSite::Impl::login(const httplib::Request& req) {
    const std::string username = param(req, "username");
    const std::string password = param(req, "password");
    std::lock_guard lock(mutex);
    const ForumUser* user = data.user(username);
    if (!user || username.empty() || user->password != password)
        return jsonReply(Json{{"message", "Incorrect login."}});
    // Two 64-bit draws printed as 16 hex digits each fill the 32 characters; the 33rd byte holds
    // the terminating NUL.
    char token[33];
    uint64_t a = random(), b = random();
    std::snprintf(token, sizeof token, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    // Each login adds a new token; earlier tokens of the same user stay valid until stop() or
    // expireSessions().
    sessions[token] = username;
    Json answer = Json::object();
    answer["data"] = {{"authenticated", 1}, {"userid", user->userid}};
    Reply reply = jsonReply(answer);
    reply.headers.emplace_back("Set-Cookie",
                               std::string(kSessionCookie) + "=" + token + "; path=/; HttpOnly");
    return reply;
}

// Checks run in order: POST method, a known session, an existing thread, a non-blank message. The
// first that fails gives its refusal. The message is stored as forum markup turned into HTML,
// under the session's user and the current time.
Reply DemoSite::Impl::postReply(const httplib::Request& req) {
    auto refuse = [](const char* message) {
        return jsonReply(Json{{"success", false}, {"message", message}});
    };
    if (req.method != "POST") return refuse("Ответ можно отправить только из формы.");
    const std::string token = sessionFromCookie(req.get_header_value("Cookie"));
    std::lock_guard lock(mutex);
    auto session = token.empty() ? sessions.end() : sessions.find(token);
    if (session == sessions.end())
        return refuse("Вы не вошли на форум. Войдите и повторите попытку.");
    auto id = intParam(req, "threadid");
    if (!id || *id <= 0 || !data.thread(static_cast<uint64_t>(*id)))
        return refuse("Тема не найдена.");
    const std::string message = param(req, "message");
    if (trim(message).empty()) return refuse("Сообщение слишком короткое.");
    data.appendComment(static_cast<uint64_t>(*id), session->second, forumMarkupToHtml(message),
                       static_cast<int64_t>(std::time(nullptr)));
    return jsonReply(Json{{"success", true}});
}

// Due paced messages are added before the state is read, since a look at the live addresses is
// what drives the pace.
Reply DemoSite::Impl::liveStatus() {
    std::lock_guard lock(mutex);
    catchUpLiveLocked();
    return {200, data.liveActive ? "1" : data.liveIdleMessage, kText, {}};
}

// The live blog's index ("/live/?json=1") lists its posts, newest first; a post's own address
// with "?json=1" answers the post with its content and attachments.
Reply DemoSite::Impl::liveBlog(const httplib::Request& req) {
    // Paced messages are added first, so the index and the posts show them.
    std::lock_guard lock(mutex);
    catchUpLiveLocked();
    const Placeholders p = placeholdersLocked();
    // The index lists id, url, title and date of each post in the fixtures' order. "url" is the
    // site's address plus the post's path.
    if (req.path == "/live" || req.path == "/live/") {
        Json posts = Json::array();
        for (const LivePost& post : data.livePosts) {
            Json entry = Json::object();
            if (post.wire.contains("id")) entry["id"] = post.wire["id"];
            entry["url"] = p.base + post.path;
            for (const char* key : {"title", "date"})
                if (post.wire.contains(key)) entry[key] = post.wire[key];
            expand(entry, p);
            posts.push_back(std::move(entry));
        }
        Json answer = Json::object();
        answer["status"] = "ok";
        answer["count"] = posts.size();
        answer["posts"] = std::move(posts);
        return jsonReply(answer);
    }
    // A trailing slash is added before matching, so "/live/x?json=1" and "/live/x/?json=1" find
    // the same post.
    const std::string path = req.path.ends_with("/") ? req.path : req.path + "/";
    for (const LivePost& post : data.livePosts) {
        if (post.path != path) continue;
        Json body = Json::object();
        if (post.wire.contains("id")) body["id"] = post.wire["id"];
        body["url"] = p.base + post.path;
        // Copied after "url" is set, so a "url" member of the fixture's record replaces the
        // computed one.
        for (const auto& [key, value] : post.wire.items())
            if (key != "id") body[key] = value;
        expand(body, p);
        Json answer = Json::object();
        answer["status"] = "ok";
        answer["post"] = std::move(body);
        return jsonReply(answer);
    }
    return notFound();
}

// The news as an RSS 2.0 feed, for feed readers: the threads of the first page of each source
// the application refreshes (top news, news, Cydia), in that order, with their full texts.
Reply DemoSite::Impl::feed(const httplib::Request& req) {
    // The same clamp as news(), so {{SIZE}} in the feed follows the preview_size parameter.
    const int64_t previewSize =
        std::clamp<int64_t>(intParam(req, "preview_size").value_or(kPreviewSize), 1, 4096);
    std::lock_guard lock(mutex);
    const Placeholders p = placeholdersLocked(std::to_string(previewSize));
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
        "<title>Новости</title>\n<link>" +
        escapeHtml(p.base + "/") + "</link>\n<description>Новости сайта и форума</description>\n";
    struct Source {
        int64_t forum;
        bool top;
        int perPage;
    };
    // Only page 0 of each source is read, in the order listed; a thread returned by two sources
    // appears twice.
    for (const Source& source : {Source{2, true, kNewsPerPage}, Source{2, false, kNewsPerPage},
                                 Source{42, false, kCydiaPerPage}}) {
        for (const Thread* t : data.newsPage(source.forum, source.top, source.perPage, 0)) {
            Json post = t->wire;
            expand(post, p);
            // The link and the guid are the same thread address, so the guid is marked as a
            // permalink.
            const std::string link = p.base + "/forum/showthread.php?t=" + std::to_string(t->id);
            xml += "<item>\n<title>" + escapeHtml(wireText(post, "title")) + "</title>\n<link>" +
                   escapeHtml(link) + "</link>\n<guid isPermaLink=\"true\">" + escapeHtml(link) +
                   "</guid>\n<pubDate>" + rfc822Date(t->dateline) + "</pubDate>\n<dc:creator>" +
                   escapeHtml(wireText(post, "username")) + "</dc:creator>\n";
            if (const std::string prefix = wireText(post, "prefix"); !prefix.empty())
                xml += "<category>" + escapeHtml(prefix) + "</category>\n";
            // The preview goes escaped into the description; the full text goes as markup inside
            // CDATA.
            xml += "<description>" + escapeHtml(wireText(post, "preview")) +
                   "</description>\n<content:encoded>" + cdata(wireText(post, "text")) +
                   "</content:encoded>\n</item>\n";
        }
    }
    xml += "</channel>\n</rss>\n";
    return {200, std::move(xml), kXml, {}};
}

// A set clock is used as is; otherwise the system clock in seconds since the epoch, with
// fractions.
double DemoSite::Impl::nowLocked() const {
    if (clock) return clock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The next message of the "upcoming" list goes into the current live post, before its first
// entry (the blog lists its entries newest first), or at its end when it has none yet.
void DemoSite::Impl::appendLiveMessageLocked() {
    // Without a live post nothing is added, and the message counter does not move.
    if (data.livePosts.empty()) return;
    const LiveUpcoming& upcoming = data.liveUpcoming();
    // n counts from 0 across all calls, and the upcoming messages cycle. Example: with 3 messages
    // the fifth call (n = 4) takes message 1. With none the text is "Сообщение 5.".
    const int n = liveAdded++;
    std::string author = "Редакция";
    std::string html = "Сообщение " + std::to_string(n + 1) + ".";
    if (!upcoming.messages.empty()) {
        const auto& message = upcoming.messages[static_cast<size_t>(n) % upcoming.messages.size()];
        author = message.author;
        html = message.html;
    }
    // Example: firstMinute 600 and minutesApart 2 give 606 for n = 3, printed as "10:06". The
    // remainder by 1440 wraps the time past midnight.
    const int minute = static_cast<int>(
        (upcoming.firstMinute + static_cast<int64_t>(n) * upcoming.minutesApart) % (24 * 60));
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", minute / 60, minute % 60);
    const std::string entry = "<div class=\"liveblog-entry\"><div class=\"livebloginfo\"><strong>" +
                              author + " - " + time + "</strong></div><p>" + html + "</p></div>";

    Json& wire = data.livePosts.front().wire;
    std::string content = wire.value("content", Json()).is_string()
                              ? wire["content"].get<std::string>()
                              : std::string();
    // The new entry goes in front of the first existing one and is joined to it by a newline.
    // Without entries it is appended, after a newline when the content does not already end in
    // one.
    const size_t first = content.find("<div class=\"liveblog-entry\">");
    if (first == std::string::npos) {
        if (!content.empty() && content.back() != '\n') content += '\n';
        content += entry;
    } else {
        content.insert(first, entry + "\n");
    }
    wire["content"] = std::move(content);
}

// Adds the messages that the pace has made due since the last look.
void DemoSite::Impl::catchUpLiveLocked() {
    // Nothing is due without a positive pace or while the broadcast is idle.
    if (livePace.count() <= 0 || !data.liveActive) return;
    // At most this many at once, should the clock jump far ahead.
    constexpr int64_t kMostAtOnce = 50;
    const double pace = std::chrono::duration<double>(livePace).count();
    // The slack keeps a wait of exactly one pace from falling short by rounding.
    const auto due = static_cast<int64_t>(std::floor((nowLocked() - livePaceStart) / pace + 1e-6));
    // Adds at most 50 per call. Example: with due 120 and none counted, 50 messages are added and
    // livePaced then jumps to 120, so the other 70 are never added.
    for (int64_t added = 0; livePaced < due && added < kMostAtOnce; ++added, ++livePaced)
        appendLiveMessageLocked();
    livePaced = std::max(livePaced, due);
}

// Files under data/files, addressed by their path. Preview images are asked for in a folder named
// after the preview size ("/previews/140/iphone.jpg"); every size gets the same file.
Reply DemoSite::Impl::staticFile(const httplib::Request& req) {
    // Rejects paths that do not start with "/" or that hold a NUL byte before touching the disk.
    std::string rel = req.path;
    if (rel.empty() || rel.front() != '/' || rel.find('\0') != std::string::npos) return notFound();
    rel.erase(0, 1);
    if (rel.starts_with("previews/")) {
        // 9 is the length of "previews/". Example: "/previews/140/iphone.jpg" becomes
        // "previews/iphone.jpg"; a folder name with any non-digit is left as is.
        size_t slash = rel.find('/', 9);
        if (slash != std::string::npos &&
            std::all_of(rel.begin() + 9, rel.begin() + static_cast<std::ptrdiff_t>(slash),
                        [](unsigned char c) { return std::isdigit(c); }))
            rel = "previews/" + rel.substr(slash + 1);
    }
    const fs::path relPath(rel);
    // Rejecting "..", "." and empty parts keeps every lookup under the files folder. A trailing
    // slash or "//" makes an empty part, so directory addresses get 404.
    for (const auto& part : relPath)
        if (part == ".." || part == "." || part.empty()) return notFound();
    Reply reply{200, {}, contentTypeFor(relPath), {}};
    std::time_t modified = 0;
    {
        std::lock_guard lock(mutex);
        // A version set by setFileContent() replaces the file. The lookup uses the path as
        // requested, so a preview version is found only under the exact size folder it was set
        // for.
        if (auto it = fileContents.find(req.path); it != fileContents.end()) {
            reply.body = it->second.bytes;
            modified = it->second.modified;
        }
    }
    // A modified time of 0 means no version was set; setFileContent() always stores a nonzero
    // time.
    if (modified == 0) {
        const fs::path file = data.filesDir() / relPath;  // filesDir never changes after loading
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return notFound();
        std::ifstream in(file, std::ios::binary);
        if (!in) return notFound();
        std::ostringstream body;
        body << in.rdbuf();
        reply.body = body.str();
        modified = fileTime(file);
    }
    // The tag hashes the bytes actually served, so a new version set for a path gets a new ETag
    // even within the same second.
    const std::string etag = entityTag(reply.body);
    const std::string lastModified = httpDate(modified);
    reply.headers = {{"ETag", etag}, {"Last-Modified", lastModified}};
    return reply;
}

// ---------------------------------------------------------------------------------------------

DemoSite::DemoSite(const fs::path& dataDir) : impl_(std::make_unique<Impl>(dataDir)) {}

// Stopping here joins the listener while Impl still exists; request handlers and stalled providers
// point into it.
DemoSite::~DemoSite() {
    stop();
}

fs::path DemoSite::defaultDataDir() {
    return fs::path(DEMO_SITE_DATA_DIR);
}

// The lock is held throughout, including the wait for the accept loop; requests arriving meanwhile
// block in serve() until start() returns and the port is set.
void DemoSite::start(uint16_t port) {
    std::lock_guard lock(impl_->mutex);
    // A running site refuses a second start rather than opening a second server.
    if (impl_->server)
        throw std::runtime_error("demo site: already running on port " +
                                 std::to_string(impl_->port));
    auto server = std::make_unique<httplib::Server>();
    // A worker serves one connection at a time, idle kept-alive ones included.
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Connections stay open between requests, as a real server keeps them; stop() shuts the
    // idle ones down so that it never waits for them.
    server->set_keep_alive_max_count(kKeepAliveRequests);
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    // An answer's head and body go out as separate writes; without this the body of an answer
    // on a kept connection waits for the peer's delayed acknowledgement of the head.
    server->set_tcp_nodelay(true);
    // One site per port: the library's default shares a port between listeners
    // (SO_REUSEPORT), so a second site on a taken port would split its connections with the
    // first instead of failing to start. Only the address is reused (a port in TIME_WAIT).
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    Impl* impl = impl_.get();
    // The handler keeps a plain pointer to Impl; stop() joins the listener before Impl can go
    // away.
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->serve(req, res);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    // Port 0 asks the library for a free port and returns it; a fixed port returns itself or -1
    // when binding fails. Either failure throws before any thread starts.
    int bound = port == 0 ? server->bind_to_any_port(kHost)
                          : (server->bind_to_port(kHost, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("demo site: cannot listen on " + std::string(kHost) + ":" +
                                 std::to_string(port));

    // Lets the wait below end when listen_after_bind() returns without ever running.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    httplib::Server* raw = server.get();
    impl_->listener = std::thread([raw, finished] {
        raw->listen_after_bind();
        *finished = true;
    });
    // stop() only reaches a server whose accept loop has begun.
    while (!raw->is_running() && !*finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set only after the accept loop runs, so stop() never meets a server it cannot stop.
    impl_->server = std::move(server);
    impl_->port = static_cast<uint16_t>(bound);
    impl_->stopping = false;
}

// The server pointer is taken under the lock and the lock is released before stopping, since
// waking handlers and this->port() need the mutex again.
void DemoSite::stop() {
    httplib::Server* server = nullptr;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->server) return;
        server = impl_->server.get();
        impl_->stopping = true;
    }
    // Wakes every delay in serve() and every stalled answer; each sees `stopping` and ends its
    // connection.
    impl_->wake.notify_all();
    const uint16_t port = this->port();
    server->stop();
    // The workers of idle kept-alive connections wait for a next request; end them now.
    shutDownConnectionsTo(port);
    if (impl_->listener.joinable()) impl_->listener.join();
    // The server is destroyed only after the listener has been joined; sessions are forgotten with
    // it.
    std::lock_guard lock(impl_->mutex);
    impl_->server.reset();
    impl_->port = 0;
    impl_->sessions.clear();
}

bool DemoSite::running() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->server != nullptr;
}

uint16_t DemoSite::port() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->port;
}

std::string DemoSite::baseUrl() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->baseUrlLocked();
}

std::string DemoSite::liveBlogBaseUrl() const {
    return baseUrl() + "/live";
}

std::string DemoSite::storePageUrl() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->placeholdersLocked().store;
}

// A switch replaces any earlier one with the same path and cmd. A `times` of 0 or less removes
// that switch instead of setting it.
void DemoSite::setFault(const std::string& path, Fault fault) {
    std::lock_guard lock(impl_->mutex);
    std::pair<std::string, std::string> key{path, fault.cmd};
    if (fault.times && *fault.times <= 0) {
        impl_->faults.erase(key);
        return;
    }
    impl_->faults[key] = std::move(fault);
}

// Removes the whole-path switch and every command's switch of that path.
void DemoSite::clearFault(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->faults, [&](const auto& entry) { return entry.first.first == path; });
}

void DemoSite::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

void DemoSite::setFileContent(const std::string& path, std::string bytes) {
    std::lock_guard lock(impl_->mutex);
    auto& version = impl_->fileContents[path];
    // A new version is newer than any earlier one, also within the same second.
    const std::time_t now = std::time(nullptr);
    // Example: two versions set within second 1000 get 1000 and then 1001, so Last-Modified always
    // moves forward. The first version of a path starts from 0 and takes the current time.
    version.modified = std::max(now, version.modified + 1);
    version.bytes = std::move(bytes);
}

void DemoSite::clearFileContents() {
    std::lock_guard lock(impl_->mutex);
    impl_->fileContents.clear();
}

std::vector<RequestRecord> DemoSite::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records;
}

std::vector<RequestRecord> DemoSite::requests(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RequestRecord> out;
    for (const RequestRecord& r : impl_->records)
        if (r.path == path) out.push_back(r);
    return out;
}

size_t DemoSite::requestCount(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<size_t>(
        std::count_if(impl_->records.begin(), impl_->records.end(),
                      [&](const RequestRecord& r) { return r.path == path; }));
}

void DemoSite::resetRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->records.clear();
}

// Due messages are added first under the old state. Turning an idle broadcast on restarts the pace
// from now, so idle time earns no messages.
void DemoSite::setLiveActive(bool active) {
    std::lock_guard lock(impl_->mutex);
    impl_->catchUpLiveLocked();
    if (active && !impl_->data.liveActive) {
        impl_->livePaceStart = impl_->nowLocked();
        impl_->livePaced = 0;
    }
    impl_->data.liveActive = active;
}

// Adds one message whether or not the broadcast is active, without touching the pace's count.
void DemoSite::appendLiveMessage() {
    std::lock_guard lock(impl_->mutex);
    impl_->appendLiveMessageLocked();
}

// Restarts the count from now, so messages already due under the old pace are dropped.
void DemoSite::setLivePace(std::chrono::milliseconds pace) {
    std::lock_guard lock(impl_->mutex);
    impl_->livePace = pace;
    impl_->livePaceStart = impl_->nowLocked();
    impl_->livePaced = 0;
}

// livePaceStart keeps the reading of the previous clock; setLivePace() or turning the broadcast on
// afterwards measures the start with the new one.
void DemoSite::setClock(std::function<double()> clock) {
    std::lock_guard lock(impl_->mutex);
    impl_->clock = std::move(clock);
}

int DemoSite::liveMessagesAdded() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->liveAdded;
}

void DemoSite::setLiveIdleMessage(std::string message) {
    std::lock_guard lock(impl_->mutex);
    impl_->data.liveIdleMessage = std::move(message);
}

// Catches up the pace first, so the content returned includes messages already due.
std::string DemoSite::livePostContent() const {
    std::lock_guard lock(impl_->mutex);
    impl_->catchUpLiveLocked();
    if (impl_->data.livePosts.empty()) return {};
    const Json content = impl_->data.livePosts.front().wire.value("content", Json());
    return content.is_string() ? content.get<std::string>() : std::string();
}

// Without live posts a default post is created first, so the content always has a post to land in.
void DemoSite::setLivePostContent(std::string html) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->data.livePosts.empty()) {
        LivePost post;
        post.path = "/live/2026/12/14/keynote/";
        post.wire = Json::object();
        post.wire["id"] = 1;
        post.wire["title"] = "Текстовая трансляция";
        impl_->data.livePosts.push_back(std::move(post));
    }
    impl_->data.livePosts.front().wire["content"] = std::move(html);
}

// Added users get userid 0 in login answers.
void DemoSite::addUser(std::string username, std::string password) {
    std::lock_guard lock(impl_->mutex);
    impl_->data.addUser({std::move(username), std::move(password), 0});
}

// Tokens already handed out no longer match, so postReply() refuses them until a new login.
void DemoSite::expireSessions() {
    std::lock_guard lock(impl_->mutex);
    impl_->sessions.clear();
}

}  // namespace demo
