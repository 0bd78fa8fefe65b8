#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/server_entity.h"
#include "platform/foundation/date.h"
#include "platform/text/styled_text.h"

namespace kalvani {

// One post as the site's interface returns it: a news thread's head post or a forum comment.
// Every field is text and may be absent. A comment also carries its rendered styled text.
class PostServerEntity : public ServerEntity {
  public:
    using Text = std::optional<std::string>;

    void setValueForKey(const std::string& name, Text value) override;

    const Text& threadId() const { return threadId_; }
    void setThreadId(Text v) { threadId_ = std::move(v); }
    const Text& username() const { return username_; }
    void setUsername(Text v) { username_ = std::move(v); }
    const Text& title() const { return title_; }
    void setTitle(Text v) { title_ = std::move(v); }
    const Text& dateline() const { return dateline_; }
    void setDateline(Text v) { dateline_ = std::move(v); }
    const Text& text() const { return text_; }
    // Stores the text with its HTML character references decoded.
    void setText(Text v);
    const Text& showOnIndex() const { return showOnIndex_; }
    void setShowOnIndex(Text v) { showOnIndex_ = std::move(v); }
    // "Cydia" for forum 42, otherwise the stored prefix.
    Text prefix() const;
    const Text& storedPrefix() const { return prefix_; }
    void setPrefix(Text v) { prefix_ = std::move(v); }
    const Text& forumId() const { return forumId_; }
    void setForumId(Text v) { forumId_ = std::move(v); }
    const Text& preview() const { return preview_; }
    void setPreview(Text v) { preview_ = std::move(v); }
    const Text& previewImage() const { return previewImage_; }
    void setPreviewImage(Text v) { previewImage_ = std::move(v); }
    const Text& postId() const { return postId_; }
    void setPostId(Text v) { postId_ = std::move(v); }
    const platform::text::StyledText& commentString() const { return commentString_; }
    void setCommentString(platform::text::StyledText v) { commentString_ = std::move(v); }

    // The posting time (dateline), or 1970-01-01 when it is absent.
    platform::Date creationDate() const;
    // A whole number of seconds since 1970 read from the text: leading spaces skipped, digits up
    // to the first other character; no digits gives 0.
    static platform::Date dateFromString(const Text& text);

    // The comment's text without the application's reply signature and the grey signature
    // block; a missing text becomes the "deleted message" note.
    static std::string cleanCommentText(const Text& html);
    // The comment rendered as HTML: author line, date, cleaned text, quote paddings, smileys.
    std::string commentHtml() const;
    // Renders commentHtml() into commentString.
    void generateCommentString();

    std::string description() const;

  private:
    Text threadId_, username_, title_, dateline_, text_, showOnIndex_, prefix_, forumId_, preview_,
        previewImage_, postId_;
    platform::text::StyledText commentString_;
};

// The forum's smiley codes and their images.
class SmileManager {
  public:
    // Code -> image file name, 25 entries, in the order they are replaced.
    static const std::vector<std::pair<std::string, std::string>>& smiles();
    // The absolute path of a smiley image resource, or nothing when there is no such resource.
    static std::optional<std::string> pathForSmile(const std::string& fileName);
    // The HTML with every smiley code replaced by its image element.
    static std::string htmlWithSmiles(const std::string& html);
};

}  // namespace kalvani
