#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

namespace kalvani {

class Post;
class PostServerEntity;

// The data fields of one article as a news item, a stored post and a server record share them.
// Every field may be absent. The one place where these fields are copied between the three
// forms: a news item reads a stored post or a server record, and a stored row is written from a
// news item or a server record through here.
struct ArticleFields {
    std::optional<std::int64_t> threadId;
    std::optional<std::int64_t> postId;
    std::optional<std::int64_t> forum;
    std::optional<std::string> prefix;
    std::optional<std::string> title;
    std::optional<std::string> username;
    std::optional<platform::Date> timestamp;
    std::optional<platform::Date> lastedit;
    std::optional<bool> top;
    std::optional<std::string> preview;
    // Relative to the caches folder for a stored post; the picture's address in a record.
    std::optional<std::string> previewImage;
    std::optional<std::string> text;

    // Every field of a stored row; numbers and flags the store never got stay absent.
    static ArticleFields fromPost(const Post& post);
    // The fields a record carries (no post id and no last edit): the ids read as decimal texts,
    // the top flag set when "show on index" is exactly "1".
    static ArticleFields fromRecord(const PostServerEntity& record);

    // Writes every field but the text, the post id and the last edit into the row (absent
    // fields become absent in the row). The text is each writer's own business: the update
    // cycle rewrites it for offline images and polls, and keeps a stored text that a record
    // without text would otherwise erase.
    void writeListFields(Post& post) const;

    friend bool operator==(const ArticleFields&, const ArticleFields&) = default;
};

}  // namespace kalvani
