/*
 * Maps each Post accessor onto a named attribute of the managed object, using typed reads and the
 * generic setValue(). When an attribute is unset, numbers read 0 and flags read false, while text
 * and dates stay optional, so an unset number looks the same as a stored zero. postId and forum
 * are kept as 64-bit values and narrowed to 32 bits when read. images() filters the "images"
 * relationship down to Image objects.
 */
#include "core/post.h"

#include "core/image.h"

namespace kalvani {

std::int64_t Post::threadId() const {
    // Returns 0 when unset, so an unset thread cannot be told apart from thread 0.
    return int64Value("threadId").value_or(0);
}
void Post::setThreadId(std::int64_t threadId) {
    setValue("threadId", threadId);
}

// The value is stored as 64-bit and narrowed on read; anything written through setPostId() fits,
// so it reads back unchanged.
std::int32_t Post::postId() const {
    return static_cast<std::int32_t>(int64Value("postId").value_or(0));
}
void Post::setPostId(std::int32_t postId) {
    // Widened to 64-bit because the value is read back through int64Value().
    setValue("postId", static_cast<std::int64_t>(postId));
}

std::int32_t Post::forum() const {
    return static_cast<std::int32_t>(int64Value("forum").value_or(0));
}
void Post::setForum(std::int32_t forum) {
    setValue("forum", static_cast<std::int64_t>(forum));
}

std::optional<std::string> Post::prefix() const {
    return textValue("prefix");
}
void Post::setPrefix(std::optional<std::string> prefix) {
    setValue("prefix", std::move(prefix));
}

std::optional<std::string> Post::title() const {
    return textValue("title");
}
void Post::setTitle(std::optional<std::string> title) {
    setValue("title", std::move(title));
}

std::optional<std::string> Post::username() const {
    return textValue("username");
}
void Post::setUsername(std::optional<std::string> username) {
    setValue("username", std::move(username));
}

std::optional<platform::Date> Post::timestamp() const {
    return dateValue("timestamp");
}
void Post::setTimestamp(std::optional<platform::Date> timestamp) {
    setValue("timestamp", timestamp);
}

std::optional<platform::Date> Post::lastedit() const {
    return dateValue("lastedit");
}
void Post::setLastedit(std::optional<platform::Date> lastedit) {
    setValue("lastedit", lastedit);
}

bool Post::top() const {
    // Returns false when unset, so a row written without the flag is not a top post.
    return boolValue("top").value_or(false);
}
void Post::setTop(bool top) {
    setValue("top", top);
}

bool Post::favorite() const {
    // Returns false when unset, so a row without the flag counts as the thread's ordinary copy.
    return boolValue("favorite").value_or(false);
}
void Post::setFavorite(bool favorite) {
    setValue("favorite", favorite);
}

std::optional<std::string> Post::preview() const {
    return textValue("preview");
}
void Post::setPreview(std::optional<std::string> preview) {
    setValue("preview", std::move(preview));
}

std::optional<std::string> Post::previewImage() const {
    return textValue("previewImage");
}
void Post::setPreviewImage(std::optional<std::string> previewImage) {
    setValue("previewImage", std::move(previewImage));
}

std::optional<std::string> Post::text() const {
    return textValue("text");
}
void Post::setText(std::optional<std::string> text) {
    setValue("text", std::move(text));
}

std::vector<std::shared_ptr<Image>> Post::images() const {
    std::vector<std::shared_ptr<Image>> images;
    // Related objects that are not Image are skipped, and the order is the order toMany() returns.
    for (auto& object : toMany("images")) {
        if (auto image = std::dynamic_pointer_cast<Image>(object))
            images.push_back(std::move(image));
    }
    return images;
}

}  // namespace kalvani
