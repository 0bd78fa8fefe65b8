#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/graphics/bitmap.h"

namespace platform::ui {

// The photo viewer's image memory cache: images by name, in memory only. Its pixel budget
// under memory pressure (0: none) is what reduceMemoryUsage() keeps: the images used longest
// ago go first until the pixels of the rest fit. Without a budget nothing is dropped.
//
// Main thread only.
class PhotoAlbumViewImageCache {
  public:
    // Stores (or replaces) the image under `name`; a null image removes the name.
    void storeImage(graphics::BitmapPtr image, const std::string& name);
    // The image stored under `name` (nullptr when none); counts as a use.
    graphics::BitmapPtr imageWithName(const std::string& name);
    bool containsImageWithName(const std::string& name) const;
    void removeImageWithName(const std::string& name);

    std::size_t count() const { return entries_.size(); }
    // Pixels of all images stored (width x height each).
    std::size_t numberOfPixels() const { return pixels_; }

    std::size_t maxNumberOfPixelsUnderStress() const { return budget_; }
    void setMaxNumberOfPixelsUnderStress(std::size_t pixels) { budget_ = pixels; }
    // The system reports memory pressure: see the class comment.
    void reduceMemoryUsage();

  private:
    struct Entry {
        graphics::BitmapPtr image;
        std::uint64_t lastUse = 0;
    };

    std::map<std::string, Entry> entries_;
    std::size_t pixels_ = 0;
    std::size_t budget_ = 0;
    std::uint64_t clock_ = 0;
};

}  // namespace platform::ui
