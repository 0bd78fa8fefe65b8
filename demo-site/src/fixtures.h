#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

// A news thread: its head post as the feed sends it, plus the numbers the site sorts and filters
// by.
struct Thread {
    uint64_t id = 0;
    int64_t forum = 0;
    bool top = false;
    int64_t dateline = 0;
    Json wire;  // the post object's members as sent, "text" included
};

struct ForumUser {
    std::string username;
    std::string password;
    int64_t userid = 0;
};

struct LivePost {
    std::string path;  // "/live/2026/12/14/keynote/"
    Json wire;         // id, title, date, content, attachments (the post object without "url")
};

// The messages a running broadcast adds to its current live post, one at a time and in turn
// (live.json "upcoming"): the n-th added message (from 0) is messages[n % size], stamped with
// the time firstMinute + n * minutesApart (minutes after midnight, wrapping at midnight).
struct LiveUpcoming {
    struct Message {
        std::string author;
        std::string html;
    };
    int firstMinute = 0;
    int minutesApart = 1;
    std::vector<Message> messages;
};

// What a data folder holds, as read from it; never changed after loading, so several sites
// share one copy.
struct FixtureData {
    std::filesystem::path filesDir;
    std::vector<Thread> threads;  // newest first
    std::map<uint64_t, size_t> threadIndex;
    std::map<uint64_t, std::vector<Json>> comments;
    std::vector<ForumUser> users;
    bool liveActive = false;
    std::string liveIdleMessage;
    std::vector<LivePost> livePosts;
    LiveUpcoming liveUpcoming;
    uint64_t lastPostId = 0;
};

// The site's content: the shared data of a folder plus what this site changed (replies, users,
// the Live state). Not synchronised: DemoSite guards it.
class Fixtures {
  public:
    // Reads threads.json (with texts/ files), comments/*.json, users.json and live.json. Only
    // threads.json is required. Throws std::runtime_error naming the file on bad data. A folder
    // read before is not parsed again while its files are unchanged.
    static Fixtures load(const std::filesystem::path& dataDir);

    const std::filesystem::path& filesDir() const { return data_->filesDir; }

    // Threads of a forum with the given show-on-index value, newest first, one page of them.
    std::vector<const Thread*> newsPage(int64_t forum, bool top, int perPage, int page) const;
    const Thread* thread(uint64_t id) const;

    // The thread's posts (its head post first, then the comments in order), one page of them,
    // numbered from 1. Empty for an unknown thread or a page past the end.
    std::vector<Json> commentPage(uint64_t threadId, int perPage, int page) const;
    // Appends a comment to a known thread and returns its post id.
    uint64_t appendComment(uint64_t threadId, const std::string& username, const std::string& html,
                           int64_t dateline);

    const ForumUser* user(const std::string& username) const;
    void addUser(ForumUser user);

    const LiveUpcoming& liveUpcoming() const { return data_->liveUpcoming; }

    bool liveActive = false;
    std::string liveIdleMessage;
    std::vector<LivePost> livePosts;

  private:
    explicit Fixtures(std::shared_ptr<const FixtureData> data);

    std::shared_ptr<const FixtureData> data_;
    std::map<uint64_t, std::vector<Json>> added_;  // replies posted to this site
    std::vector<ForumUser> users_;
    uint64_t lastPostId_ = 0;
};

// An integer sent as a JSON number or as a text of digits; nothing for anything else.
std::optional<int64_t> wireInteger(const Json& value);
// An integer parameter text (leading spaces and a sign allowed, digits up to the first other
// character); nothing when there are no digits.
std::optional<int64_t> parseInteger(const std::string& text);

}  // namespace demo
