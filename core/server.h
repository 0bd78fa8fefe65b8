#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result_reader.h"

namespace platform::net {
class HttpClient;
}

namespace kalvani {

class PostServerEntity;
class UserInfo;

// Login and reply failures: domain "error", code 54 when no answer came and 0 when the server
// refused, the message for the user under "SERVER_ERROR_KEY".
struct ServerError {
    static constexpr const char* kDomain = "error";
    static constexpr const char* kMessageKey = "SERVER_ERROR_KEY";
    static constexpr long kNoAnswer = 54;
    static constexpr long kRefused = 0;

    std::string domain = kDomain;
    long code = kNoAnswer;
    std::map<std::string, std::string> userInfo;

    static ServerError make(long code, const std::string& message);
    std::string message() const;
};

// The synchronous client of the site's application interface and of the live blog. Each call
// blocks for its whole transfer, so it never runs on the main thread; one Server serves one
// job. cancel() may come from another thread and stops the request in flight.
//
// Every answer is limited by its decoded size, per kind of call (AnswerLimits), and by the
// number of its JSON values; an answer past a limit counts as no answer. A comment page is
// stored in the response cache only when it is readable (readableCommentPage()), and an
// unreadable one gives way to the stored copy, so garbage never replaces a good page.
class Server {
  public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    using Posts = std::vector<std::shared_ptr<PostServerEntity>>;
    // Whether a decoded answer is what the call expects.
    using AnswerCheck = std::function<bool(const platform::Json&)>;

    Server();
    ~Server();  // cancels a request still in flight
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    Posts loadPosts(uint64_t forum, int perPage, int page, bool top, bool fullText,
                    int previewSize);
    std::shared_ptr<PostServerEntity> loadHeadPost(uint64_t threadId);
    // Comment pages are numbered from 1; each record comes with its styled comment text.
    Posts loadComments(uint64_t threadId, int perPage, int page, bool fromCache);
    // Nothing on success.
    [[nodiscard]] std::optional<ServerError> loginWithInfo(const UserInfo& info);
    [[nodiscard]] std::optional<ServerError> sendMessage(const std::string& message,
                                                         uint64_t threadId);
    // A missing key is sent as an empty text.
    void sendPushEnabled(bool enabled, bool silentNightModeEnabled, const std::string& timeZone,
                         const std::optional<std::string>& key);
    std::optional<std::string> loadLiveMessage();
    std::optional<std::string> readLiveTranslationUrl();
    std::optional<std::string> readLiveTranslationText(const std::string& postUrl);

    void cancel();

    // The GET builder: base URL + "?" + "name=value&" for each parameter (values escaped), read
    // from and stored in the response cache as the flags say, decoded as JSON. An answer over
    // `maxBytes` (0: the client's default) is none. With `readable`, only an answer that passes
    // it counts: a stored copy that does not is passed over, and a network answer that does not
    // is neither stored nor returned (with saveCache the stored copy is returned instead).
    std::optional<platform::Json> executeRequest(const Parameters& parameters,
                                                 const std::string& url, bool fromCache,
                                                 bool saveCache, std::uint64_t maxBytes = 0,
                                                 const AnswerCheck& readable = {});
    std::optional<platform::Json> executeRequest(const Parameters& parameters);
    std::optional<platform::Json> executeForumRequest(const Parameters& parameters, bool fromCache,
                                                      bool saveCache, std::uint64_t maxBytes = 0,
                                                      const AnswerCheck& readable = {});
    std::optional<platform::Json> executePostRequest(const Parameters& parameters);

    // An answer's bytes decoded as JSON within the value bound; nothing when they are not JSON.
    // A byte sequence that is not UTF-8 (a text the site took in an older encoding) reads as
    // U+FFFD, one for each maximal subpart, so it costs its characters and not the answer.
    static std::optional<platform::Json> decodeAnswer(std::string_view bytes);

    // A comment page as the cache may keep it: an object (or its member "data") with a list
    // "posts" that is empty or holds at least one record whose post_id is a positive number.
    static bool readableCommentPage(const platform::Json& answer);

    // The URL text the builder makes (also the response cache's key).
    static std::string requestUrl(const std::string& baseUrl, const Parameters& parameters);

    static std::string siteBaseUrl();
    static std::string liveBlogBaseUrl();

  private:
    // Runs one transfer with the request in flight recorded for cancel(); an answer over
    // `maxBytes` (0: the client's default) is none.
    std::optional<std::string> get(const std::string& url, std::uint64_t maxBytes);
    std::optional<std::string> postForm(const std::string& url, const Parameters& parameters,
                                        std::uint64_t maxBytes);
    std::optional<std::string> perform(
        const std::function<std::optional<std::string>(platform::net::HttpClient&)>& request,
        std::uint64_t maxBytes);
    std::shared_ptr<platform::net::HttpClient> beginRequest(std::uint64_t maxBytes);

    ResultReader reader_;
    std::mutex requestMutex_;
    std::shared_ptr<platform::net::HttpClient> request_;
    bool cancelled_ = false;
};

}  // namespace kalvani
