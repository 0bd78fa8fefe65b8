/*
 * Talks to the site's forum and news endpoints and to the live blog. It builds GET addresses from
 * parameter lists, runs each transfer through perform() so that cancel() can reach it, and decodes
 * the bytes with decodeAnswer(). executeRequest() is the hub: it may try the response cache first,
 * fetches, tests the answer with an optional check, and may store the raw bytes back. The load and
 * send methods build their parameters, call it or executePostRequest(), and turn the JSON into
 * records through ResultReader or into a ServerError. request_ and cancelled_, guarded by
 * requestMutex_, are the state shared between a running call and cancel().
 */
#include "core/server.h"

#include <cstdlib>

#include "core/answer_limits.h"
#include "core/pelm_cache.h"
#include "core/post_server_entity.h"
#include "core/user_info.h"
#include "core/util/utils.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/url_escape.h"
#include "platform/foundation/utf16.h"
#include "platform/net/http_client.h"

namespace kalvani {

namespace {

// Paths appended to siteBaseUrl(): the news path serves the one-argument executeRequest(), and the
// forum path serves both GET and POST commands.
constexpr const char* kNewsPath = "/forum/app/get_news.php";
constexpr const char* kForumPath = "/forum/app/request.php";
constexpr const char* kPushPath = "/forum/app/push/enable_push.php";
constexpr const char* kLivePath = "/forum/app/live.txt";
// 604800 is 7 × 24 × 3600 seconds, given to the cache with each comment page stored by
// executeRequest().
constexpr double kCommentPageLifetime = 604800;  // seven days

constexpr const char* kNoConnection = "Нет соединения с сервером";

std::string flag(bool value) {
    return value ? "1" : "0";
}

// A JSON member read as the platform reads a boolean: true, a non-zero number, or a text
// holding a non-zero number.
bool isTrue(const platform::Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<int64_t>() != 0;
    if (value.is_number_unsigned()) return value.get<uint64_t>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        return std::strtoll(text.c_str(), nullptr, 10) != 0;
    }
    return false;
}

// Accepts nullptr and returns nullptr for a missing level, so lookups chain, as in
// member(member(answer, "data"), "authenticated").
const platform::Json* member(const platform::Json* object, const char* name) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(name);
    return it == object->end() ? nullptr : &*it;
}

// A member that exists but is not text gives nothing, the same as a missing one.
std::optional<std::string> textMember(const platform::Json* object, const char* name) {
    const platform::Json* value = member(object, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Bytes that are not valid UTF-8 are dropped as if no answer had come.
std::optional<std::string> utf8Text(std::optional<std::string> bytes) {
    if (!bytes || !platform::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

// An answer's body, when one came, decoded.
std::optional<platform::Json> decodeBody(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    return Server::decodeAnswer(*bytes);
}

// A JSON member that reads as a positive number: a positive integer, or a text that starts with
// one.
bool isPositiveNumber(const platform::Json& value) {
    if (value.is_number_unsigned()) return value.get<uint64_t>() > 0;
    if (value.is_number_integer()) return value.get<int64_t>() > 0;
    if (value.is_string()) return platform::longLongValue(value.get_ref<const std::string&>()) > 0;
    return false;
}

}  // namespace

// The domain stays kDomain from the member initializer; only the code and the message under
// kMessageKey are set.
ServerError ServerError::make(long code, const std::string& message) {
    ServerError error;
    error.code = code;
    error.userInfo[kMessageKey] = message;
    return error;
}

std::string ServerError::message() const {
    auto it = userInfo.find(kMessageKey);
    return it == userInfo.end() ? std::string() : it->second;
}

Server::Server() = default;

Server::~Server() {
    cancel();
}

std::string Server::siteBaseUrl() {
    return platform::Bundle::main().infoValue("siteBaseUrl").value_or("");
}

std::string Server::liveBlogBaseUrl() {
    return platform::Bundle::main().infoValue("liveBlogBaseUrl").value_or("");
}

// Parameters keep their order and each pair ends in "&": base + "?cmd=login&username=" + escaped
// value + "&". Names are not escaped. Because this text is the cache key, the same parameters in
// another order make another key. With no parameters the result is base + "?".
std::string Server::requestUrl(const std::string& baseUrl, const Parameters& parameters) {
    std::string url = baseUrl + "?";
    for (const auto& [name, value] : parameters) {
        url += name + "=" + platform::escapeUrlParameter(value) + "&";
    }
    return url;
}

// Records the new client as the one in flight and clears cancelled_, so a cancel() that finished
// before this point does not stop this request.
std::shared_ptr<platform::net::HttpClient> Server::beginRequest(std::uint64_t maxBytes) {
    auto client = std::make_shared<platform::net::HttpClient>();
    client->setMaxBodySize(maxBytes);
    std::lock_guard lock(requestMutex_);
    request_ = client;
    cancelled_ = false;
    return client;
}

std::optional<std::string> Server::get(const std::string& url, std::uint64_t maxBytes) {
    return perform([&](platform::net::HttpClient& client) { return client.get(url); }, maxBytes);
}

std::optional<std::string> Server::postForm(const std::string& url, const Parameters& parameters,
                                            std::uint64_t maxBytes) {
    return perform(
        [&](platform::net::HttpClient& client) { return client.postForm(url, parameters); },
        maxBytes);
}

// The transfer runs without the lock, so cancel() from another thread can take the lock meanwhile
// and cancel this client. Afterwards the body counts only if nothing cancelled it and no other
// request replaced it.
std::optional<std::string> Server::perform(
    const std::function<std::optional<std::string>(platform::net::HttpClient&)>& request,
    std::uint64_t maxBytes) {
    auto client = beginRequest(maxBytes);
    auto body = request(*client);
    std::lock_guard lock(requestMutex_);
    // A cancel that came while the request was starting still counts.
    const bool cancelled = cancelled_ || request_ != client;
    // Clears request_ only while it is still this client, so a request begun later stays reachable
    // by cancel().
    if (request_ == client) request_.reset();
    if (cancelled) return std::nullopt;
    return body;
}

// The client is moved out under the lock but cancelled after the lock is released, so
// requestMutex_ is never held while the client acts; with nothing in flight, no cancel is
// recorded.
void Server::cancel() {
    std::shared_ptr<platform::net::HttpClient> request;
    {
        std::lock_guard lock(requestMutex_);
        request = std::move(request_);
        request_.reset();
        if (request) cancelled_ = true;
    }
    if (request) request->cancel();
}

std::optional<platform::Json> Server::executeRequest(const Parameters& parameters,
                                                     const std::string& baseUrl, bool fromCache,
                                                     bool saveCache, std::uint64_t maxBytes,
                                                     const AnswerCheck& readable) {
    const std::string url = requestUrl(baseUrl, parameters);
    // A decoded answer that fails `readable` is treated the same as bytes that are not JSON.
    const auto decode = [&readable](const std::optional<std::string>& bytes) {
        auto answer = decodeBody(bytes);
        if (answer && readable && !readable(*answer)) answer.reset();
        return answer;
    };
    // A stored copy that does not decode or fails the check falls through to the network.
    if (fromCache) {
        if (auto stored = decode(PelmCache::currentCache()->dataForKey(url))) return stored;
    }
    const auto bytes = get(url, maxBytes);
    auto answer = decode(bytes);
    if (saveCache) {
        // Only a readable answer replaces the stored copy; without one the stored copy stands in.
        if (!answer) return decode(PelmCache::currentCache()->dataForKey(url));
        // `bytes` is present here because `answer` was decoded from it. The raw bytes, not the
        // JSON, are stored, so a later read decodes and checks them again.
        PelmCache::currentCache()->setData(*bytes, url, kCommentPageLifetime);
    }
    return answer;
}

std::optional<platform::Json> Server::executeRequest(const Parameters& parameters) {
    return executeRequest(parameters, siteBaseUrl() + kNewsPath, /*fromCache=*/false,
                          /*saveCache=*/false, AnswerLimits::newsAnswerBytes());
}

std::optional<platform::Json> Server::executeForumRequest(const Parameters& parameters,
                                                          bool fromCache, bool saveCache,
                                                          std::uint64_t maxBytes,
                                                          const AnswerCheck& readable) {
    return executeRequest(parameters, siteBaseUrl() + kForumPath, fromCache, saveCache, maxBytes,
                          readable);
}

// POST answers bypass the cache and any readability check; the transfer still goes through
// perform(), so cancel() can stop it.
std::optional<platform::Json> Server::executePostRequest(const Parameters& parameters) {
    return decodeBody(
        postForm(siteBaseUrl() + kForumPath, parameters, AnswerLimits::forumAnswerBytes()));
}

std::optional<platform::Json> Server::decodeAnswer(std::string_view bytes) {
    // Well-formed bytes are read as they are; the copy with replacement characters is made only
    // for an answer that failed and holds bytes that are not UTF-8.
    if (auto answer = platform::parseJson(bytes, AnswerLimits::kMaxJsonValues)) return answer;
    // Valid UTF-8 that failed to parse is not JSON; repairing it could not change that, so no
    // second parse is tried.
    if (platform::isValidUtf8(bytes)) return std::nullopt;
    return platform::parseJson(platform::toWellFormedUtf8(bytes), AnswerLimits::kMaxJsonValues);
}

// Uses "data" whenever it exists; if it is not an object, "posts" is not found and the page is
// unreadable, the same choice readEntitiesArray() makes. Example: posts
// [{"post_id":"0"},{"post_id":"17"}] is readable because of the second record, while
// [{"post_id":0}] is not.
bool Server::readableCommentPage(const platform::Json& answer) {
    if (!answer.is_object()) return false;
    const platform::Json* container = member(&answer, "data");
    if (!container) container = &answer;
    const platform::Json* posts = member(container, "posts");
    if (!posts || !posts->is_array()) return false;
    if (posts->empty()) return true;  // a page without comments is an answer
    for (const auto& record : *posts) {
        const platform::Json* id = member(&record, "post_id");
        if (id && isPositiveNumber(*id)) return true;
    }
    return false;
}

Server::Posts Server::loadPosts(uint64_t forum, int perPage, int page, bool top, bool fullText,
                                int previewSize) {
    auto answer = executeRequest({{"forumid", std::to_string(forum)},
                                  {"perpage", std::to_string(perPage)},
                                  {"pagenumber", std::to_string(page)},
                                  {"show_on_index", flag(top)},
                                  {"fulltext", flag(fullText)},
                                  {"preview_size", std::to_string(previewSize)}});
    return reader_.readEntities<PostServerEntity>("posts", answer ? &*answer : nullptr);
}

std::shared_ptr<PostServerEntity> Server::loadHeadPost(uint64_t threadId) {
    auto answer = executeRequest({{"threadid", std::to_string(threadId)}, {"fulltext", "1"}});
    auto posts = reader_.readEntities<PostServerEntity>("posts", answer ? &*answer : nullptr);
    return posts.empty() ? nullptr : posts.front();
}

// saveCache is always on, so each readable network page replaces the stored one; fromCache decides
// whether the stored page is tried before the network.
Server::Posts Server::loadComments(uint64_t threadId, int perPage, int page, bool fromCache) {
    auto answer =
        executeForumRequest({{"cmd", "get_thread"},
                             {"threadid", std::to_string(threadId)},
                             {"perpage", std::to_string(perPage)},
                             {"pagenumber", std::to_string(page)}},
                            fromCache, /*saveCache=*/true, AnswerLimits::commentAnswerBytes(),
                            &Server::readableCommentPage);
    auto posts = reader_.readEntities<PostServerEntity>("posts", answer ? &*answer : nullptr);
    // Each record builds its comment text only after readDictionary() has set all its fields.
    for (auto& post : posts) post->generateCommentString();
    return posts;
}

// No answer gives kNoAnswer. Any answer whose data.authenticated does not read true is kRefused,
// carrying the server's text, except that "Incorrect login." is replaced by a fixed message.
std::optional<ServerError> Server::loginWithInfo(const UserInfo& info) {
    auto answer = executeForumRequest(
        {{"cmd", "login"}, {"username", info.login()}, {"password", info.password()}},
        /*fromCache=*/false, /*saveCache=*/false, AnswerLimits::forumAnswerBytes());
    if (!answer) return ServerError::make(ServerError::kNoAnswer, kNoConnection);
    if (const platform::Json* authenticated = member(member(&*answer, "data"), "authenticated");
        authenticated && isTrue(*authenticated)) {
        return std::nullopt;
    }
    // A "message" that is not text counts as missing.
    auto text = textMember(&*answer, "message");
    if (!text) return ServerError::make(ServerError::kRefused, "Ошибка. Не удалось войти");
    if (*text == "Incorrect login.") {
        return ServerError::make(ServerError::kRefused, "Неверный логин или пароль");
    }
    return ServerError::make(ServerError::kRefused, *text);
}

std::optional<ServerError> Server::sendMessage(const std::string& message, uint64_t threadId) {
    auto answer = executePostRequest(
        {{"cmd", "post_reply"}, {"threadid", std::to_string(threadId)}, {"message", message}});
    if (!answer) return ServerError::make(ServerError::kNoAnswer, kNoConnection);
    // Unlike login, success is read at the top level of the answer, not under "data".
    if (const platform::Json* success = member(&*answer, "success"); success && isTrue(*success)) {
        return std::nullopt;
    }
    auto refusal = textMember(&*answer, "message");
    if (!refusal) {
        return ServerError::make(ServerError::kRefused, "Не удалось отправить сообщение");
    }
    return ServerError::make(ServerError::kRefused, *refusal);
}

void Server::sendPushEnabled(bool enabled, bool silentNightModeEnabled, const std::string& timeZone,
                             const std::optional<std::string>& key) {
    // The key and the time-zone name go into the address as they are.
    const std::string url = siteBaseUrl() + kPushPath + "?enabled=" + flag(enabled) +
                            "&silent_night_mode_enabled=" + flag(silentNightModeEnabled) +
                            "&key=" + key.value_or("") + "&time_zone=" + timeZone;
    // Runs on its own client, not through perform(), so cancel() cannot stop it; the answer is
    // read and dropped.
    platform::net::HttpClient client;
    client.setMaxBodySize(AnswerLimits::forumAnswerBytes());
    (void)utf8Text(client.get(url));
}

std::optional<std::string> Server::loadLiveMessage() {
    // Also a local client outside cancel()'s reach; the body is returned as raw text, not decoded
    // as JSON.
    platform::net::HttpClient client;
    client.setMaxBodySize(AnswerLimits::liveAnswerBytes());
    // An error page (no status file, a broken server) is no message for the reader: it reads
    // as no answer, like a failed connection.
    auto answer = client.getResponse(siteBaseUrl() + kLivePath);
    if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
    return utf8Text(std::move(answer->body));
}

std::optional<std::string> Server::readLiveTranslationUrl() {
    auto answer = executeRequest({}, liveBlogBaseUrl() + "/?json=1", /*fromCache=*/false,
                                 /*saveCache=*/false, AnswerLimits::liveAnswerBytes());
    if (!answer || !answer->is_object()) return std::nullopt;
    const platform::Json* posts = member(&*answer, "posts");
    if (!posts || !posts->is_array() || posts->empty()) return std::nullopt;
    // The address is the first post's "url"; an empty list or a url that is not text gives
    // nothing.
    return textMember(&(*posts)[0], "url");
}

std::optional<std::string> Server::readLiveTranslationText(const std::string& postUrl) {
    auto answer = executeRequest({}, postUrl + "?json=1", /*fromCache=*/false,
                                 /*saveCache=*/false, AnswerLimits::liveAnswerBytes());
    if (!answer || !answer->is_object()) return std::nullopt;
    const platform::Json* post = member(&*answer, "post");
    auto content = textMember(post, "content");
    if (!content) return std::nullopt;

    // Tablets and screens with scale above 1 take "large": scale 2.0 gives "large", while a phone
    // at scale 1.0 gives "medium".
    const bool large = platform::Device::isTabletIdiom() || platform::Device::screenScale() > 1.0f;
    const char* sizeName = large ? "large" : "medium";
    // Each attachment's plain URL in the content is swapped for its URL at the chosen size;
    // attachments lacking either text are skipped.
    if (const platform::Json* attachments = member(post, "attachments");
        attachments && attachments->is_array()) {
        for (const auto& attachment : *attachments) {
            auto url = textMember(&attachment, "url");
            auto sized = textMember(member(member(&attachment, "images"), sizeName), "url");
            if (url && sized) utils::replaceOccurrencesOfString(*content, *url, *sized);
        }
    }
    return content;
}

}  // namespace kalvani
