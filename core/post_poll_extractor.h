#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::text {
class HtmlDocument;
}

namespace kalvani {

// Keeps offline copies of the poll scripts that articles embed. Each <script> below the body
// whose source starts with the bundle's "pollScriptBaseUrl" is fetched, its fixed widths are
// narrowed ("630px" -> "300px", "570px" -> "240px", "250px" -> "200px"), and it is written into
// the thread's offline folder (images/<thread id>/<file name> under the caches folder); the HTML
// then names the script by its bare file name, which the article URL cache answers from that
// folder.
//
// The file name comes from the network: only a plain name (not empty, not "." or "..", no "/"
// and no NUL) is fetched and written; a script with any other name stays untouched in the HTML.
//
// Holds no state. htmlWithFixedPoll() fetches over the network synchronously: never call it on
// the main thread. Its fetches end by a deadline, so that a poll host that stalls cannot hold the
// caller up for long: the update cycle gives all posts of one job one deadline. A script larger
// than AnswerLimits::pollScriptBytes() is not kept.
class PostPollExtractor {
  public:
    // A time of platform::Clock (seconds since 1970).
    using Deadline = double;

    PostPollExtractor() = default;

    // The HTML with the treated script sources replaced by their bare file names; nothing when
    // the HTML cannot be parsed (an empty text). A failed fetch writes nothing (an earlier copy
    // stays) but still points the HTML at the bare name. Fetches still running at `deadline`
    // fail, and none starts after it; without one, the call's fetches together get
    // AnswerLimits::pollScriptsSeconds(). No fetch runs longer than that limit of real time.
    std::optional<std::string> htmlWithFixedPoll(const std::string& html, std::int64_t threadId,
                                                 std::optional<Deadline> deadline = {}) const;

    // The same for a text already parsed into `document` (so that a caller that also needs
    // the text's images parses it once). `replaced` receives each script source that was
    // pointed at its bare file name, with that name, in order.
    std::string htmlWithFixedPoll(const std::string& html,
                                  const platform::text::HtmlDocument& document,
                                  std::int64_t threadId,
                                  std::vector<std::pair<std::string, std::string>>* replaced,
                                  std::optional<Deadline> deadline = {}) const;

    // The script text with the fixed widths narrowed, each replacement everywhere, in order.
    static std::string narrowedScript(std::string script);
};

}  // namespace kalvani
