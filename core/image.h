#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/data/managed_object.h"

namespace kalvani {

class Post;

// One offline image of a post (entity "Image").
class Image : public platform::data::ManagedObject {
  public:
    // The image's address.
    std::optional<std::string> url() const;
    void setUrl(std::optional<std::string> url);
    // The local file name.
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    // The local file, relative to the caches folder.
    std::optional<std::string> path() const;
    void setPath(std::optional<std::string> path);

    // The owning row; setting it adds this image to the post's images at once.
    std::shared_ptr<Post> post() const;
    void setPost(const std::shared_ptr<Post>& post);
};

}  // namespace kalvani
