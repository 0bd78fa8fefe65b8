/*
 * Reads and writes the Image row's "url", "name" and "path" attributes and its "post" relation
 * through the generic value and to-one calls of ManagedObject, so each accessor is one stored key.
 */
#include "core/image.h"

#include "core/post.h"

namespace kalvani {

std::optional<std::string> Image::url() const {
    return textValue("url");
}
void Image::setUrl(std::optional<std::string> url) {
    setValue("url", std::move(url));
}

std::optional<std::string> Image::name() const {
    return textValue("name");
}
void Image::setName(std::optional<std::string> name) {
    setValue("name", std::move(name));
}

std::optional<std::string> Image::path() const {
    return textValue("path");
}
void Image::setPath(std::optional<std::string> path) {
    setValue("path", std::move(path));
}

std::shared_ptr<Post> Image::post() const {
    // The related row comes back as a plain managed object; the cast answers none when it is
    // missing or is not a Post.
    return std::dynamic_pointer_cast<Post>(toOne("post"));
}
void Image::setPost(const std::shared_ptr<Post>& post) {
    setToOne("post", post);
}

}  // namespace kalvani
