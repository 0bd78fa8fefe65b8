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
// the main thread.
class PostPollExtractor {
  public:
    PostPollExtractor() = default;

    // The HTML with the treated script sources replaced by their bare file names; nothing when
    // the HTML cannot be parsed (an empty text). A failed fetch writes nothing (an earlier copy
    // stays) but still points the HTML at the bare name.
    std::optional<std::string> htmlWithFixedPoll(const std::string& html,
                                                 std::int64_t threadId) const;

    // The same for a text already parsed into `document` (so that a caller that also needs
    // the text's images parses it once). `replaced` receives each script source that was
    // pointed at its bare file name, with that name, in order.
    std::string htmlWithFixedPoll(const std::string& html,
                                  const platform::text::HtmlDocument& document,
                                  std::int64_t threadId,
                                  std::vector<std::pair<std::string, std::string>>* replaced) const;

    // The script text with the fixed widths narrowed, each replacement everywhere, in order.
    static std::string narrowedScript(std::string script);
};

}  // namespace kalvani
