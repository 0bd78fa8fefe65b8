/*
 * Builds the fixed news sources (a forum, a top-only flag and a page size) and maps interface
 * sections onto them. Each source then gives a user-defaults key and a post filter, both made from
 * its own fields alone.
 */
#include "core/thread_source.h"

#include <cstdio>

#include "core/news_section.h"
#include "core/post.h"

namespace kalvani {

namespace {

constexpr std::int32_t kThreadNewsForum = 2;
constexpr std::int32_t kCydiaForum = 42;
constexpr std::int32_t kAllNewsForum = 0;

}  // namespace

ThreadSource::ThreadSource(std::int32_t forum, bool top, std::int32_t perpage)
    : forum_(forum), top_(top), perpage_(perpage) {}

ThreadSource ThreadSource::topSource() {
    return ThreadSource(kThreadNewsForum, true, 25);
}
ThreadSource ThreadSource::newsSource() {
    return ThreadSource(kThreadNewsForum, false, 25);
}
ThreadSource ThreadSource::cydiaSource() {
    return ThreadSource(kCydiaForum, false, 10);
}
ThreadSource ThreadSource::allNewsSource() {
    return ThreadSource(kAllNewsForum, false, 25);
}

// NewsSectionAll, NewsSectionIos and NewsSectionMac share one source, so they also share its page
// key and filter. Any number not listed, negative ones included, gives nothing rather than a
// default source.
std::optional<ThreadSource> ThreadSource::sourceBySection(int section) {
    switch (section) {
        case NewsSectionTop:
            return topSource();
        case NewsSectionCydia:
            return cydiaSource();
        case NewsSectionAll:
        case NewsSectionIos:
        case NewsSectionMac:
            return allNewsSource();
        default:
            return std::nullopt;
    }
}

std::string ThreadSource::loadedPageKey() const {
    char key[64];
    // Example: the Cydia source gives "LOADED_TOP_NEWS_PAGE_KEY-42-0". The page size is not part
    // of the key, so sources that differ only in perpage share one key.
    std::snprintf(key, sizeof key, "LOADED_TOP_NEWS_PAGE_KEY-%d-%d", static_cast<int>(forum_),
                  top_ ? 1 : 0);
    return key;
}

bool ThreadSource::matches(const Post& post) const {
    // A top source needs both the forum and the top flag to match. A non-top source accepts every
    // post of its forum.
    return post.forum() == forum_ && (!top_ || post.top());
}

std::function<bool(const Post&)> ThreadSource::predicate() const {
    // The lambda captures a copy of the source, so the filter stays usable after this object is
    // gone.
    const ThreadSource source = *this;
    return [source](const Post& post) { return source.matches(post); };
}

}  // namespace kalvani
