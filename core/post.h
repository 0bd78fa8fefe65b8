#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/managed_object.h"
#include "platform/foundation/date.h"

namespace kalvani {

class Image;

// One stored news thread (entity "Post"). A favourite is a separate copy of its thread with
// `favorite` set. Numbers and flags read 0 / NO when unset.
class Post : public platform::data::ManagedObject {
  public:
    std::int64_t threadId() const;
    void setThreadId(std::int64_t threadId);
    std::int32_t postId() const;
    void setPostId(std::int32_t postId);
    std::int32_t forum() const;
    void setForum(std::int32_t forum);
    std::optional<std::string> prefix() const;
    void setPrefix(std::optional<std::string> prefix);
    std::optional<std::string> title() const;
    void setTitle(std::optional<std::string> title);
    std::optional<std::string> username() const;
    void setUsername(std::optional<std::string> username);
    std::optional<platform::Date> timestamp() const;
    void setTimestamp(std::optional<platform::Date> timestamp);
    std::optional<platform::Date> lastedit() const;
    void setLastedit(std::optional<platform::Date> lastedit);
    bool top() const;
    void setTop(bool top);
    bool favorite() const;
    void setFavorite(bool favorite);
    std::optional<std::string> preview() const;
    void setPreview(std::optional<std::string> preview);
    // The preview image file, relative to the caches folder.
    std::optional<std::string> previewImage() const;
    void setPreviewImage(std::optional<std::string> previewImage);
    // The article HTML, its image addresses replaced by local file names.
    std::optional<std::string> text() const;
    void setText(std::optional<std::string> text);

    // The offline images of this row (an Image joins by setting its post).
    std::vector<std::shared_ptr<Image>> images() const;
};

}  // namespace kalvani
