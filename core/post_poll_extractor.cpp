#include "core/post_poll_extractor.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/answer_limits.h"
#include "core/post_image_extractor.h"
#include "core/util/utils.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/utf16.h"
#include "platform/net/http_client.h"
#include "platform/text/html_document.h"

namespace kalvani {

namespace {

constexpr const char* kPollScriptBaseUrlKey = "pollScriptBaseUrl";

// Whether a name from the network may be used as a file name inside the thread folder.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The script's text, or nothing when no successful answer in UTF-8 came before the deadline.
std::optional<std::string> fetchScript(const std::string& url,
                                       PostPollExtractor::Deadline deadline) {
    // The transfer itself runs in real time: it gets what is left of the time, and never more
    // than the whole limit (the clock may have been set back meanwhile).
    const double left =
        std::min(deadline - platform::Clock::now(), AnswerLimits::pollScriptsSeconds());
    if (!(left > 0)) return std::nullopt;
    platform::net::HttpClient client;
    client.setTimeLimit(left);
    client.setMaxBodySize(AnswerLimits::pollScriptBytes());
    auto response = client.getResponse(url);
    if (!response || response->status < 200 || response->status > 299) return std::nullopt;
    if (!platform::isValidUtf8(response->body)) return std::nullopt;
    return std::move(response->body);
}

}  // namespace

std::string PostPollExtractor::narrowedScript(std::string script) {
    utils::replaceOccurrencesOfString(script, "630px", "300px");
    utils::replaceOccurrencesOfString(script, "570px", "240px");
    utils::replaceOccurrencesOfString(script, "250px", "200px");
    return script;
}

std::optional<std::string> PostPollExtractor::htmlWithFixedPoll(
    const std::string& html, std::int64_t threadId, std::optional<Deadline> deadline) const {
    auto document = platform::text::HtmlDocument::parse(html);
    if (!document) return std::nullopt;
    return htmlWithFixedPoll(html, *document, threadId, nullptr, deadline);
}

std::string PostPollExtractor::htmlWithFixedPoll(
    const std::string& html, const platform::text::HtmlDocument& document, std::int64_t threadId,
    std::vector<std::pair<std::string, std::string>>* replaced,
    std::optional<Deadline> deadline) const {
    if (!deadline) deadline = AnswerLimits::pollScriptsDeadline();
    const std::string baseUrl =
        platform::Bundle::main().infoValue(kPollScriptBaseUrlKey).value_or(std::string());
    std::string result = html;
    if (baseUrl.empty()) return result;  // no poll host configured: nothing is treated

    for (const auto& script : document.bodyElementsByTagName("script")) {
        const auto source = script.attribute("src");
        if (!source || !utils::startsWith(*source, baseUrl)) continue;

        const std::string name(utils::lastPathComponent(*source));
        if (!isPlainFileName(name)) continue;  // never written, left as it is

        const auto folder = PostImageExtractor::absolutePath(
            PostImageExtractor::imageDirectoryForThreadId(threadId));
        if (!folder) continue;
        if (!platform::FileManager::fileExists(*folder))
            (void)platform::FileManager::createDirectories(*folder);

        if (auto text = fetchScript(*source, *deadline))
            // A cache of the poll host's script, fetched again by every update.
            (void)platform::FileManager::writeCacheFileAtomically(*folder + "/" + name,
                                                                  narrowedScript(std::move(*text)));

        utils::replaceOccurrencesOfString(result, *source, name);
        if (replaced) replaced->emplace_back(*source, name);
    }
    return result;
}

}  // namespace kalvani
