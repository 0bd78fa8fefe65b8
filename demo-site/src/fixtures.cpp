/*
 * Loads a folder of JSON fixture files into one immutable FixtureData and caches it by absolute
 * folder path, reusing it while a fingerprint of the files' names, sizes and write times is
 * unchanged. Fixtures::load computes the fingerprint outside the lock, then checks or fills the
 * cache under cacheMutex; readData does the parsing and throws on malformed input. Each Fixtures
 * object shares that data and keeps private copies of what a site may change: users, Live state,
 * the post-id counter and its own replies. Queries page through the shared threads and comments
 * with window, and commentPage merges in the site's own replies.
 */
#include "fixtures.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace demo {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    // Binary mode so the text is returned byte for byte, with no line-ending translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("demo site: cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Json readJson(const fs::path& path) {
    std::string text = readFile(path);
    // Exceptions are disabled, so bad JSON comes back as a discarded value and is reported with
    // the file's path.
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        throw std::runtime_error("demo site: " + path.string() + " is not valid JSON");
    return value;
}

[[noreturn]] void bad(const fs::path& path, const std::string& what) {
    throw std::runtime_error("demo site: " + path.string() + ": " + what);
}

// A page [page * perPage, (page + 1) * perPage) of a list of the given size, clipped; empty for a
// negative page or one past the end.
std::pair<size_t, size_t> window(size_t size, int perPage, int64_t page) {
    // Worked example: size 25, perPage 10, page 2 gives first 20 and the result {20, 25}; page 3
    // gives first 30, which is past the end, so {0, 0}.
    if (perPage <= 0 || page < 0) return {0, 0};
    // The product is taken in 64-bit unsigned arithmetic so a large page number cannot overflow
    // int.
    uint64_t first = static_cast<uint64_t>(page) * static_cast<uint64_t>(perPage);
    if (first >= size) return {0, 0};
    return {static_cast<size_t>(first),
            std::min<size_t>(size, static_cast<size_t>(first) + perPage)};
}

}  // namespace

std::optional<int64_t> wireInteger(const Json& value) {
    // Returns nothing for floating-point numbers, booleans, null, arrays and objects.
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        uint64_t v = value.get<uint64_t>();
        // Unsigned values above INT64_MAX do not fit and yield nothing rather than a wrapped
        // value.
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(v);
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // A string must consist of digits only, with no sign or spaces, so "007" gives 7 while
        // "-3" and " 4" give nothing.
        if (s.empty() ||
            !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        return parseInteger(s);
    }
    return std::nullopt;
}

std::optional<int64_t> parseInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // A sign is consumed only when it is followed by a digit; "+" or "-" alone still returns
    // nothing.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    int64_t value = 0;
    // Parsing stops at the first non-digit, so "12ab" yields 12.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        // This rejects the next digit before value * 10 + digit can exceed INT64_MAX. For example,
        // with value 922337203685477580, digit 7 is accepted and gives INT64_MAX, while digit 8
        // returns nothing.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return std::nullopt;  // overflow
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

namespace {

// "HH:MM" as minutes after midnight.
std::optional<int> minuteOfDay(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    // The text must be exactly five characters with ':' in the middle. For example, "09:30" gives
    // 9 * 60 + 30 = 570.
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    auto hours = parseInteger(text.substr(0, 2));
    auto minutes = parseInteger(text.substr(3, 2));
    if (!hours || !minutes || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59)
        return std::nullopt;
    return static_cast<int>(*hours * 60 + *minutes);
}

LiveUpcoming readUpcoming(const Json& upcoming, const fs::path& livePath) {
    if (!upcoming.is_object()) bad(livePath, "\"upcoming\" is not an object");
    LiveUpcoming result;
    auto first = minuteOfDay(upcoming.value("first_time", Json()));
    if (!first) bad(livePath, "\"upcoming\" needs a first_time of the form HH:MM");
    result.firstMinute = *first;
    // minutes_apart defaults to 1 when missing; 1440 (a whole day) is the largest step allowed.
    auto apart = wireInteger(upcoming.value("minutes_apart", Json(1)));
    if (!apart || *apart < 1 || *apart > 24 * 60)
        bad(livePath, "minutes_apart must be a number of minutes from 1 to 1440");
    result.minutesApart = static_cast<int>(*apart);
    // A missing messages member gives an empty list; the JSON "text" of each message is stored as
    // its html.
    const Json messages = upcoming.value("messages", Json::array());
    if (!messages.is_array()) bad(livePath, "\"upcoming\" messages is not a list");
    for (const Json& message : messages) {
        if (!message.is_object() || !message.value("author", Json()).is_string() ||
            !message.value("text", Json()).is_string())
            bad(livePath, "an upcoming message needs an author and a text");
        result.messages.push_back(
            {message["author"].get<std::string>(), message["text"].get<std::string>()});
    }
    return result;
}

std::shared_ptr<const FixtureData> readData(const fs::path& dataDir) {
    auto f = std::make_shared<FixtureData>();
    // Static files are only located here, not read; they are read when served and are left out of
    // the fingerprint.
    f->filesDir = dataDir / "files";

    const fs::path threadsPath = dataDir / "threads.json";
    Json threads = readJson(threadsPath);
    if (!threads.is_object() || !threads.contains("threads") || !threads["threads"].is_array())
        bad(threadsPath, "expected an object with a list \"threads\"");
    // Entries are taken by reference and moved into Thread::wire, so the JSON tree is consumed as
    // it is read.
    for (Json& entry : threads["threads"]) {
        if (!entry.is_object()) bad(threadsPath, "a thread is not an object");
        Thread t;
        auto id = wireInteger(entry.value("thread_id", Json()));
        auto forum = wireInteger(entry.value("forum_id", Json()));
        auto dateline = wireInteger(entry.value("dateline", Json()));
        if (!id || *id <= 0 || !forum || !dateline)
            bad(threadsPath, "a thread lacks thread_id, forum_id or dateline");
        t.id = static_cast<uint64_t>(*id);
        t.forum = *forum;
        t.dateline = *dateline;
        // A missing or non-integer show_on_index counts as 0, so the thread is not a top one.
        t.top = wireInteger(entry.value("show_on_index", Json())).value_or(0) != 0;
        if (entry.contains("text_file")) {
            if (!entry["text_file"].is_string()) bad(threadsPath, "text_file is not a text");
            fs::path rel = entry["text_file"].get<std::string>();
            // An absolute path, or one whose normalized form starts with "..", would let text_file
            // read outside the data folder.
            if (rel.is_absolute() || rel.lexically_normal().string().starts_with(".."))
                bad(threadsPath, "text_file must stay inside the data folder");
            // The file's contents replace text_file with a "text" member, so wire always carries
            // the text inline.
            entry["text"] = readFile(dataDir / rel);
            entry.erase("text_file");
        }
        // threadIndex doubles as a set of seen ids here; the placeholder 0 stored below is
        // replaced after sorting.
        if (f->threadIndex.count(t.id))
            bad(threadsPath, "thread " + std::to_string(t.id) + " twice");
        // lastPostId tracks the largest post id seen in threads and comments, so appendComment can
        // number new replies above all of them.
        if (auto post = wireInteger(entry.value("post_id", Json())))
            f->lastPostId = std::max<uint64_t>(f->lastPostId, static_cast<uint64_t>(*post));
        t.wire = std::move(entry);
        f->threadIndex[t.id] = 0;
        f->threads.push_back(std::move(t));
    }
    // Newest dateline first; equal datelines put the higher id first.
    std::stable_sort(f->threads.begin(), f->threads.end(), [](const Thread& a, const Thread& b) {
        return a.dateline != b.dateline ? a.dateline > b.dateline : a.id > b.id;
    });
    // Sorting moved the threads, so the real positions are written into the index only now.
    for (size_t i = 0; i < f->threads.size(); ++i) f->threadIndex[f->threads[i].id] = i;

    const fs::path commentsDir = dataDir / "comments";
    if (fs::is_directory(commentsDir)) {
        for (const auto& file : fs::directory_iterator(commentsDir)) {
            if (file.path().extension() != ".json") continue;
            // A comments file is named after its thread id, as in "42.json"; a stem that names no
            // loaded thread aborts the load.
            auto id = parseInteger(file.path().stem().string());
            if (!id || !f->threadIndex.count(static_cast<uint64_t>(*id)))
                bad(file.path(), "names no known thread");
            Json page = readJson(file.path());
            if (!page.is_object() || !page.contains("posts") || !page["posts"].is_array())
                bad(file.path(), "expected an object with a list \"posts\"");
            // operator[] creates the thread's list even when the file holds no posts.
            auto& list = f->comments[static_cast<uint64_t>(*id)];
            for (Json& post : page["posts"]) {
                if (!post.is_object()) bad(file.path(), "a post is not an object");
                if (auto pid = wireInteger(post.value("post_id", Json())))
                    f->lastPostId = std::max<uint64_t>(f->lastPostId, static_cast<uint64_t>(*pid));
                list.push_back(std::move(post));
            }
        }
    }

    const fs::path usersPath = dataDir / "users.json";
    if (fs::exists(usersPath)) {
        Json users = readJson(usersPath);
        if (!users.is_object() || !users.contains("users") || !users["users"].is_array())
            bad(usersPath, "expected an object with a list \"users\"");
        for (const Json& u : users["users"]) {
            if (!u.is_object() || !u.contains("username") || !u["username"].is_string() ||
                !u.contains("password") || !u["password"].is_string())
                bad(usersPath, "a user needs a username and a password");
            // A missing or non-integer userid is stored as 0.
            f->users.push_back({u["username"].get<std::string>(), u["password"].get<std::string>(),
                                wireInteger(u.value("userid", Json())).value_or(0)});
        }
    }

    const fs::path livePath = dataDir / "live.json";
    if (fs::exists(livePath)) {
        Json live = readJson(livePath);
        if (!live.is_object()) bad(livePath, "expected an object");
        // active defaults to false and idle_message to an empty string when absent.
        f->liveActive = live.value("active", false);
        f->liveIdleMessage = live.value("idle_message", std::string());
        if (live.contains("posts")) {
            if (!live["posts"].is_array()) bad(livePath, "\"posts\" is not a list");
            for (Json& post : live["posts"]) {
                if (!post.is_object() || !post.contains("path") || !post["path"].is_string())
                    bad(livePath, "a live post needs a path");
                LivePost lp;
                lp.path = post["path"].get<std::string>();
                if (!lp.path.starts_with("/live/"))
                    bad(livePath, "a live post's path must begin with /live/");
                // A trailing slash is added so "/live/x" and "/live/x/" are stored the same way.
                if (!lp.path.ends_with("/")) lp.path += "/";
                // The path is kept in LivePost::path and removed from the wire object.
                post.erase("path");
                lp.wire = std::move(post);
                f->livePosts.push_back(std::move(lp));
            }
        }
        if (live.contains("upcoming")) f->liveUpcoming = readUpcoming(live["upcoming"], livePath);
    }
    return f;
}

// Names, sizes and modification times of the fixture files (not of the static files, which are
// read when served); equal fingerprints mean the folder need not be parsed again.
std::string fingerprint(const fs::path& dataDir) {
    const std::string root = dataDir.string();
    const fs::path filesDir = dataDir / "files";
    std::string out;
    std::error_code ec;
    fs::recursive_directory_iterator it(dataDir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        // The static files folder is skipped entirely, so changes there never force a reparse.
        if (entry.path() == filesDir) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code entryError;
        if (!entry.is_regular_file(entryError)) continue;
        const fs::file_time_type written = entry.last_write_time(entryError);
        const uintmax_t size = entry.file_size(entryError);
        // Any error on an entry or on the walk gives an empty fingerprint, which load treats as
        // "do not cache".
        if (entryError) return {};  // unreadable: do not cache
        // Only the part of the path below the data folder is recorded, so the fingerprint does not
        // depend on where the folder is located.
        out += entry.path().native().substr(root.size());
        out += '|' + std::to_string(size);
        out += '|' + std::to_string(written.time_since_epoch().count()) + '\n';
    }
    return ec ? std::string() : out;
}

struct CacheEntry {
    std::string fingerprint;
    std::shared_ptr<const FixtureData> data;
};

std::mutex cacheMutex;
std::map<std::string, CacheEntry> cache;  // by absolute folder path

}  // namespace

Fixtures Fixtures::load(const fs::path& dataDir) {
    std::error_code ec;
    // Normalizing makes different spellings of the same folder share one cache entry.
    const std::string key = fs::absolute(dataDir, ec).lexically_normal().string();
    // The folder walk runs before the lock so slow disk access does not block other loads.
    const std::string print = fingerprint(dataDir);
    std::lock_guard lock(cacheMutex);
    auto it = cache.find(key);
    // On a hit, every site loading this folder shares the same FixtureData object.
    if (!print.empty() && it != cache.end() && it->second.fingerprint == print)
        return Fixtures(it->second.data);
    auto data = readData(dataDir);
    // readData throws before this point on bad data, so a failed load never replaces a cached
    // entry.
    if (!print.empty()) cache[key] = {print, data};
    return Fixtures(std::move(data));
}

// The public Live members are declared before data_ and are initialized first, so they must read
// from the parameter; data_ is still empty at that point. users_ and lastPostId_ come after data_
// and may read through it. All of these are value copies that this site can change without
// touching the shared data.
Fixtures::Fixtures(std::shared_ptr<const FixtureData> data)
    : liveActive(data->liveActive),
      liveIdleMessage(data->liveIdleMessage),
      livePosts(data->livePosts),
      data_(std::move(data)),
      users_(data_->users),
      lastPostId_(data_->lastPostId) {}

std::vector<const Thread*> Fixtures::newsPage(int64_t forum, bool top, int perPage,
                                              int page) const {
    std::vector<const Thread*> matching;
    // Threads are stored newest first, so the matches are also newest first.
    for (const Thread& t : data_->threads)
        if (t.forum == forum && t.top == top) matching.push_back(&t);
    auto [first, last] = window(matching.size(), perPage, page);
    return {matching.begin() + static_cast<std::ptrdiff_t>(first),
            matching.begin() + static_cast<std::ptrdiff_t>(last)};
}

const Thread* Fixtures::thread(uint64_t id) const {
    auto it = data_->threadIndex.find(id);
    return it == data_->threadIndex.end() ? nullptr : &data_->threads[it->second];
}

std::vector<Json> Fixtures::commentPage(uint64_t threadId, int perPage, int page) const {
    const Thread* t = thread(threadId);
    // Pages are numbered from 1 here, while window counts from 0; hence page - 1 below.
    if (!t || page < 1) return {};
    static const std::vector<Json> none;
    auto base = data_->comments.find(threadId);
    auto added = added_.find(threadId);
    const std::vector<Json>& stored = base == data_->comments.end() ? none : base->second;
    const std::vector<Json>& replies = added == added_.end() ? none : added->second;
    // Index 0 is the head post, followed by the stored comments and then this site's replies. For
    // example, 3 stored comments, 2 replies, perPage 4 and page 2 give window(6, 4, 1) = {4, 6},
    // which is replies[0] and replies[1].
    auto [first, last] =
        window(1 + stored.size() + replies.size(), perPage, static_cast<int64_t>(page) - 1);
    std::vector<Json> out;
    for (size_t i = first; i < last; ++i) {
        if (i == 0) {
            Json head =
                Json::object();  // the thread's head post, as the first post of its first page
            // The head is rebuilt from these members only, so any other members of the thread's
            // wire object are left out.
            for (const char* key :
                 {"post_id", "thread_id", "username", "title", "dateline", "text"})
                if (t->wire.contains(key)) head[key] = t->wire[key];
            out.push_back(std::move(head));
        } else if (i - 1 < stored.size()) {
            out.push_back(stored[i - 1]);
        } else {
            out.push_back(replies[i - 1 - stored.size()]);
        }
    }
    return out;
}

uint64_t Fixtures::appendComment(uint64_t threadId, const std::string& username,
                                 const std::string& html, int64_t dateline) {
    // The counter starts from the largest post id in the loaded data, so new ids follow all loaded
    // ones and increase with each reply.
    uint64_t postId = ++lastPostId_;
    Json post = Json::object();
    // The numbers are stored as strings, like wire values that wireInteger accepts as digit text.
    post["post_id"] = std::to_string(postId);
    post["thread_id"] = std::to_string(threadId);
    post["username"] = username;
    post["title"] = "";
    post["dateline"] = std::to_string(dateline);
    post["text"] = html;
    added_[threadId].push_back(std::move(post));
    return postId;
}

const ForumUser* Fixtures::user(const std::string& username) const {
    for (const ForumUser& u : users_)
        if (u.username == username) return &u;
    return nullptr;
}

void Fixtures::addUser(ForumUser u) {
    // An existing username only gets its password replaced; its userid stays the same.
    for (ForumUser& existing : users_) {
        if (existing.username == u.username) {
            existing.password = std::move(u.password);
            return;
        }
    }
    // A new user with userid 0 gets one more than the largest existing id, with a floor of 20000.
    // For example, ids 5 and 20010 give 20011, and an empty list gives 20001.
    if (u.userid == 0) {
        int64_t maxId = 20000;
        for (const ForumUser& existing : users_) maxId = std::max(maxId, existing.userid);
        u.userid = maxId + 1;
    }
    users_.push_back(std::move(u));
}

}  // namespace demo
