/*
 * Converts an article between a stored Post row, a server record and ArticleFields. fromPost reads
 * the ids, forum and top flag through the row's keyed accessors and the rest through typed
 * getters. fromRecord turns the record's id texts into numbers and derives the flag from a text
 * comparison. writeListFields writes back under the same keys that fromPost reads.
 */
#include "core/article_fields.h"

#include "core/post.h"
#include "core/post_server_entity.h"
#include "platform/data/managed_object.h"
#include "platform/foundation/number_text.h"

namespace kalvani {

using platform::data::Value;

ArticleFields ArticleFields::fromPost(const Post& post) {
    ArticleFields fields;
    // These keys must match the ones writeListFields writes, or a value saved there would read
    // back as absent.
    fields.threadId = post.int64Value("threadId");
    fields.postId = post.int64Value("postId");
    fields.forum = post.int64Value("forum");
    fields.prefix = post.prefix();
    fields.title = post.title();
    fields.username = post.username();
    fields.timestamp = post.timestamp();
    fields.lastedit = post.lastedit();
    fields.top = post.boolValue("top");
    fields.preview = post.preview();
    fields.previewImage = post.previewImage();
    fields.text = post.text();
    return fields;
}

ArticleFields ArticleFields::fromRecord(const PostServerEntity& record) {
    ArticleFields fields;
    fields.threadId = platform::longLongValue(record.threadId());
    fields.forum = platform::longLongValue(record.forumId());
    fields.prefix = record.prefix();
    fields.title = record.title();
    fields.username = record.username();
    fields.timestamp = record.creationDate();
    // An optional equals an engaged optional only when it holds the same text. So an absent value,
    // "0", " 1" or "true" all give false, and only exactly "1" gives true.
    fields.top = record.showOnIndex() == std::optional<std::string>("1");
    fields.preview = record.preview();
    fields.previewImage = record.previewImage();
    fields.text = record.text();
    return fields;
}

void ArticleFields::writeListFields(Post& post) const {
    // After this call, fromPost on the same row returns these fields, except text, postId and
    // lastedit, which this method leaves untouched.
    post.setValue("threadId", Value(threadId));
    post.setValue("top", Value(top));
    post.setPrefix(prefix);
    post.setValue("forum", Value(forum));
    post.setTimestamp(timestamp);
    post.setTitle(title);
    post.setUsername(username);
    post.setPreview(preview);
    post.setPreviewImage(previewImage);
}

}  // namespace kalvani
