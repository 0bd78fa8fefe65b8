#include "platform/net/url_loader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/foundation/activity.h"
#include "platform/foundation/ascii_text.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/url_escape.h"
#include "platform/net/url_cache.h"

namespace platform::net {

namespace {

// The MIME type of a body whose type nobody named.
constexpr const char* kUnknownMimeType = "application/octet-stream";

using ascii::trim;

// "text/html; charset=UTF-8" -> "text/html" and "utf-8".
std::pair<std::string, std::optional<std::string>> splitContentType(std::string_view value) {
    // With no semicolon, find gives npos, substr(0, npos) takes the whole value as the MIME type,
    // and the loop below never runs.
    const size_t semicolon = value.find(';');
    std::string mimeType = ascii::lower(trim(value.substr(0, semicolon)));
    std::optional<std::string> charset;
    size_t start = semicolon;
    // Each pass reads the parameter between this semicolon and the next. On the last one next is
    // npos, so the length is huge and substr stops at the end. Example: `text/html;
    // charset="UTF-8"` gives "text/html" and "utf-8". A later charset parameter overwrites an
    // earlier one.
    while (start != std::string_view::npos) {
        const size_t next = value.find(';', start + 1);
        const std::string_view parameter = trim(value.substr(start + 1, next - start - 1));
        const size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            ascii::lower(trim(parameter.substr(0, equals))) == "charset") {
            std::string_view name = trim(parameter.substr(equals + 1));
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
                name = name.substr(1, name.size() - 2);
            }
            if (!name.empty()) charset = ascii::lower(name);
        }
        start = next;
    }
    // An empty or missing Content-Type falls back to the octet-stream type.
    if (mimeType.empty()) mimeType = kUnknownMimeType;
    return {std::move(mimeType), std::move(charset)};
}

// The MIME type of a local file, by the extension of its name (any case).
std::string mimeTypeForFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "/a.b/file" has no extension, while
    // "/x/page.HTML" gives "html" and so text/html.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return kUnknownMimeType;
    }
    const std::string extension = ascii::lower(std::string_view(path).substr(dot + 1));
    static const std::pair<const char*, const char*> kTypes[] = {
        {"html", "text/html"},        {"htm", "text/html"},
        {"css", "text/css"},          {"js", "application/javascript"},
        {"json", "application/json"}, {"txt", "text/plain"},
        {"xml", "text/xml"},          {"png", "image/png"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},         {"svg", "image/svg+xml"},
    };
    for (const auto& [known, type] : kTypes) {
        if (extension == known) return type;
    }
    return kUnknownMimeType;
}

URLLoadResult failure(URLErrorCode code, std::string description) {
    URLLoadResult result;
    result.error = URLError{code, std::move(description)};
    return result;
}

URLLoadResult loadFile(const std::string& url) {
    // file://<host>/<path>; the host must be empty or "localhost".
    std::string_view rest = std::string_view(url).substr(std::string_view("file:").size());
    if (rest.substr(0, 2) != "//") return failure(URLErrorCode::BadURL, "Malformed file address");
    rest.remove_prefix(2);
    const size_t pathStart = rest.find('/');
    if (pathStart == std::string_view::npos) {
        return failure(URLErrorCode::BadURL, "Malformed file address");
    }
    const std::string host = ascii::lower(rest.substr(0, pathStart));
    if (!host.empty() && host != "localhost") {
        return failure(URLErrorCode::UnsupportedURL, "File address on another host");
    }
    std::string_view encodedPath = rest.substr(pathStart);
    encodedPath = encodedPath.substr(0, encodedPath.find_first_of("?#"));
    const std::string path = platform::unescapeUrl(std::string(encodedPath));

    auto contents = platform::FileManager::readFile(path);
    if (!contents)
        return failure(URLErrorCode::FileDoesNotExist, "No readable file at the address");
    URLLoadResult result;
    // The length is the number of bytes read. There is no charset, and the status stays 0 because
    // the answer did not come over HTTP.
    result.response = URLResponse(url, mimeTypeForFile(path),
                                  static_cast<std::int64_t>(contents->size()), std::nullopt);
    result.data = std::move(*contents);
    return result;
}

URLLoadResult loadFromNetwork(const URLRequest& request, HttpClient& client, URLCache& cache) {
    // The request's timeoutInterval becomes the client's idle limit for this one transfer.
    client.setIdleTimeout(request.timeoutInterval());
    auto answer = client.getResponse(request.url());
    // Only a missing answer is an error: a 404 or 500 answer is returned as a result with its
    // status.
    if (!answer) return failure(URLErrorCode::NetworkFailure, "No answer from the server");
    auto [mimeType, charset] = splitContentType(answer->contentType);
    URLLoadResult result;
    result.response = URLResponse(answer->finalUrl, std::move(mimeType),
                                  static_cast<std::int64_t>(answer->body.size()),
                                  std::move(charset), answer->status);
    result.data = std::move(answer->body);
    // Only 2xx answers are offered to the cache, with the same response and body that the caller
    // receives.
    if (answer->status >= 200 && answer->status < 300) {
        cache.storeCachedResponse(CachedURLResponse(*result.response, result.data), request);
    }
    return result;
}

}  // namespace

void URLLoadTask::cancel() {
    cancelled_ = true;
    // The flag is set before the client is cancelled, so the background lambda and the posted
    // completion both see the cancel.
    client_.cancel();
}

URLLoadResult URLLoader::load(const URLRequest& request) {
    // A fresh client per synchronous load: no task holds it, so nothing can cancel this load.
    HttpClient client;
    return loadWith(request, client);
}

URLLoadResult URLLoader::loadWith(const URLRequest& request, HttpClient& client) {
    const auto scheme = urlScheme(request.url());
    if (!scheme) return failure(URLErrorCode::BadURL, "Not an absolute address");

    const auto cache = URLCache::sharedURLCache();
    // Only ReloadIgnoringLocalCacheData skips the cache; the other three policies ask it first.
    if (request.cachePolicy() != URLRequestCachePolicy::ReloadIgnoringLocalCacheData) {
        if (auto cached = cache->cachedResponseForRequest(request)) {
            URLLoadResult result;
            result.response = cached->response();
            result.data = cached->data();
            return result;
        }
    }
    // Reached only after a cache miss, since this policy never skips the cache.
    if (request.cachePolicy() == URLRequestCachePolicy::ReturnCacheDataDontLoad) {
        return failure(URLErrorCode::CannotLoadFromNetwork, "Not in the cache");
    }
    if (*scheme == "file") return loadFile(request.url());
    // The store goes to the cache fetched above, even if another cache has been installed since.
    if (*scheme == "http" || *scheme == "https") return loadFromNetwork(request, client, *cache);
    return failure(URLErrorCode::UnsupportedURL, "Unsupported address scheme");
}

std::shared_ptr<URLLoadTask> URLLoader::loadAsync(URLRequest request, Completion completion) {
    auto task = std::make_shared<URLLoadTask>();
    // Counted until the completion is queued on the main executor.
    auto counted = platform::Activity::token(platform::Activity::Kind::UrlLoad);
    platform::GlobalQueue::async([task, request = std::move(request),
                                  completion = std::move(completion),
                                  counted = std::move(counted)]() mutable {
        // When cancelled before the thread ran, the load is skipped. The empty result is never
        // delivered, because a cancel cannot be undone and the check below drops it.
        auto result = task->isCancelled() ? URLLoadResult{} : loadWith(request, task->client_);
        platform::MainExecutor::shared().post(
            [task, result = std::move(result), completion = std::move(completion)]() mutable {
                // Checked again on the main executor, so a cancel between posting and running
                // still drops the completion; an empty completion is allowed.
                if (!task->isCancelled() && completion) completion(std::move(result));
            });
        // The token is released only after the post, so the activity stays counted until the
        // completion is queued.
        counted.reset();
    });
    return task;
}

std::shared_ptr<URLLoadTask> URLLoader::loadAllAsync(std::vector<URLRequest> requests,
                                                     BatchCompletion completion) {
    auto task = std::make_shared<URLLoadTask>();
    // Counted until the completion is queued on the main executor.
    auto counted = platform::Activity::token(platform::Activity::Kind::UrlLoad);
    platform::GlobalQueue::async([task, requests = std::move(requests),
                                  completion = std::move(completion),
                                  counted = std::move(counted)]() mutable {
        std::vector<URLLoadResult> results;
        results.reserve(requests.size());
        for (const URLRequest& request : requests) {
            // Requests run one after another on the task's one client. A cancel stops the loop
            // before the next request, and the request in flight is stopped by client_.cancel().
            // The shorter results are then dropped by the check below.
            if (task->isCancelled()) break;
            results.push_back(loadWith(request, task->client_));
        }
        platform::MainExecutor::shared().post(
            [task, results = std::move(results), completion = std::move(completion)]() mutable {
                if (!task->isCancelled() && completion) completion(std::move(results));
            });
        counted.reset();
    });
    return task;
}

}  // namespace platform::net
