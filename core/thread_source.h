#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kalvani {

class Post;

// One news source of the site: a forum, whether it lists only the top (show-on-index) threads,
// and how many threads a page holds. Forum 0 is the all-news pseudo source, which stands for
// the news and Cydia sources together. A plain value: copy it freely, across threads too.
class ThreadSource {
  public:
    ThreadSource(std::int32_t forum, bool top, std::int32_t perpage);

    // Each call makes a new source.
    static ThreadSource topSource();      // forum 2, top, 25 a page
    static ThreadSource newsSource();     // forum 2, not top, 25 a page
    static ThreadSource cydiaSource();    // forum 42, not top, 10 a page
    static ThreadSource allNewsSource();  // forum 0, not top, 25 a page
    // The source of an interface section: 1 top news, 4 Cydia, 0, 2 and 3 all news; none for
    // every other number (favourites, Live, negative ones).
    static std::optional<ThreadSource> sourceBySection(int section);

    // The user-defaults key under which the index of the source's last requested page is kept:
    // "LOADED_TOP_NEWS_PAGE_KEY-<forum>-<top as 0/1>".
    std::string loadedPageKey() const;
    // A test on a stored post: its forum equals the source's and, for a top source only, the
    // post is a top post.
    std::function<bool(const Post&)> predicate() const;
    bool matches(const Post& post) const;

    std::int32_t forum() const { return forum_; }
    bool top() const { return top_; }
    std::int32_t perpage() const { return perpage_; }

    bool operator==(const ThreadSource&) const = default;

  private:
    std::int32_t forum_;
    bool top_;
    std::int32_t perpage_;
};

}  // namespace kalvani
