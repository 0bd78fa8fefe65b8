/*
 * Keeps images by name with a running pixel total and a use clock. Each store or lookup stamps its
 * entry with the next clock value, and reduceMemoryUsage evicts the entry with the smallest stamp
 * until the total fits the budget. pixels_ must follow every insert and erase, so each removal
 * subtracts pixelsOf.
 */
#include "platform/ui/photo_album_view_image_cache.h"

namespace platform::ui {

namespace {

std::size_t pixelsOf(const graphics::BitmapPtr& image) {
    return image ? static_cast<std::size_t>(image->pixelWidth()) *
                       static_cast<std::size_t>(image->pixelHeight())
                 : 0;
}

}  // namespace

void PhotoAlbumViewImageCache::storeImage(graphics::BitmapPtr image, const std::string& name) {
    // Removing first keeps pixels_ right on replacement. Example: replacing a 100x100 image with a
    // 50x50 one takes 10000 off the total and adds 2500.
    removeImageWithName(name);
    if (!image) return;
    pixels_ += pixelsOf(image);
    entries_[name] = Entry{std::move(image), ++clock_};
}

graphics::BitmapPtr PhotoAlbumViewImageCache::imageWithName(const std::string& name) {
    auto found = entries_.find(name);
    if (found == entries_.end()) return nullptr;
    found->second.lastUse = ++clock_;
    return found->second.image;
}

bool PhotoAlbumViewImageCache::containsImageWithName(const std::string& name) const {
    return entries_.count(name) != 0;
}

void PhotoAlbumViewImageCache::removeImageWithName(const std::string& name) {
    auto found = entries_.find(name);
    if (found == entries_.end()) return;
    pixels_ -= pixelsOf(found->second.image);
    entries_.erase(found);
}

void PhotoAlbumViewImageCache::reduceMemoryUsage() {
    // A zero budget turns eviction off.
    if (budget_ == 0) return;
    while (pixels_ > budget_ && !entries_.empty()) {
        auto oldest = entries_.begin();
        // A linear scan on each eviction; stamps are unique, so exactly one entry is oldest.
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        pixels_ -= pixelsOf(oldest->second.image);
        entries_.erase(oldest);
    }
}

}  // namespace platform::ui
