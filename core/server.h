#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
class Server {
  public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    using Posts = std::vector<std::shared_ptr<PostServerEntity>>;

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
    // from and stored in the response cache as the flags say, decoded as JSON.
    std::optional<platform::Json> executeRequest(const Parameters& parameters,
                                                 const std::string& url, bool fromCache,
                                                 bool saveCache);
    std::optional<platform::Json> executeRequest(const Parameters& parameters);
    std::optional<platform::Json> executeForumRequest(const Parameters& parameters, bool fromCache,
                                                      bool saveCache);
    std::optional<platform::Json> executePostRequest(const Parameters& parameters);

    // The URL text the builder makes (also the response cache's key).
    static std::string requestUrl(const std::string& baseUrl, const Parameters& parameters);

    static std::string siteBaseUrl();
    static std::string liveBlogBaseUrl();

  private:
    // Runs one transfer with the request in flight recorded for cancel().
    std::optional<std::string> get(const std::string& url);
    std::optional<std::string> postForm(const std::string& url, const Parameters& parameters);
    std::optional<std::string> perform(
        const std::function<std::optional<std::string>(platform::net::HttpClient&)>& request);
    std::shared_ptr<platform::net::HttpClient> beginRequest();

    ResultReader reader_;
    std::mutex requestMutex_;
    std::shared_ptr<platform::net::HttpClient> request_;
    bool cancelled_ = false;
};

}  // namespace kalvani
