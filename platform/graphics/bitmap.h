#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/geometry.h"

namespace platform::graphics {

class Bitmap;
using BitmapPtr = std::shared_ptr<const Bitmap>;

// A scale (pixels per point) that can be drawn with: `scale` when it is finite and positive,
// else 1.
inline float validScale(float scale) {
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

// One pixel: 8-bit red, green, blue and alpha, not premultiplied.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// An image: immutable RGBA pixels with a scale (pixels per point) and optional stretch caps.
// Always held as BitmapPtr; every "change" makes a new one (sharing the pixels where it can).
//
// Every maker answers nullptr instead of an image for bytes that are not a PNG, JPEG or GIF
// (the first frame of an animation), for damaged files, and for images wider or taller than
// 16,384 pixels or larger than 100,000,000 pixels. None of them throws.
//
// A stretchable image keeps its left cap width and top cap height (in points). Drawn into a
// rectangle of another size, the caps keep their size and the single column after the left cap
// and the single row after the top cap stretch to fill the rest; a cap of 0 lets the whole
// image stretch along that axis. When the rectangle is smaller than the caps, the caps shrink
// in proportion.
//
// May be used from any thread.
class Bitmap : public std::enable_shared_from_this<Bitmap> {
    struct Passkey {};

  public:
    // Decoded from file bytes, with `scale` pixels per point.
    static BitmapPtr imageWithData(std::string_view bytes, float scale = 1);
    // The size in points imageWithData() would give, read from the bytes' header alone (cheap:
    // no pixels are decoded); nothing for bytes it would refuse before decoding.
    static std::optional<Size> sizeOfImageData(std::string_view bytes, float scale = 1);

    // Decoded from a file. A file whose name (without extension) ends in "@2x" has scale 2.
    // When the screen scale is 2 or more, the "@2x" sibling of the file ("a/b@2x.png" for
    // "a/b.png") is preferred when it exists and decodes.
    static BitmapPtr imageWithContentsOfFile(const std::string& path);

    // A resource of the main bundle. A name without an extension means ".png". On a screen of
    // scale 2 or more "<name>@2x" is looked up first (scale 2), then "<name>" (scale 1); on
    // other screens the other way round. A name that already ends in "@2x" is taken as it is.
    // Each file is read once and the image shared by every caller, as the platform caches
    // named images. Its size comes from the file's header; its pixels are decoded on their first
    // use (drawing, rgba(), pixelAt(), pngData(), redrawing), so that a screen laid out but not
    // yet drawn costs no decoding. A bundle file damaged past a sound header gives transparent
    // pixels of the size the header states.
    static BitmapPtr imageNamed(const std::string& name);

    // Pixels given as RGBA bytes, rows top to bottom; nullptr when the byte count is not
    // width x height x 4 or the size is outside the limits.
    static BitmapPtr withPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                float scale = 1);

    // The size in points: pixels divided by the scale.
    Size size() const;
    float scale() const { return scale_; }
    // The name of the file the image was read from ("navbar@2x.png"), kept by its stretchable
    // forms; empty for images made from bytes or pixels. For reading out a screen.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }

    int leftCapWidth() const { return leftCapWidth_; }
    int topCapHeight() const { return topCapHeight_; }
    bool isStretchable() const { return leftCapWidth_ > 0 || topCapHeight_ > 0; }

    // The same pixels with these caps (points). Negative caps count as 0; a cap is cut so that
    // at least the stretched column (row) is left inside the image.
    BitmapPtr stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;

    // The image drawn into a new image of `size` points at `scale` (stretchable images stretch
    // as above). The result has no caps. nullptr when the new pixel size is empty or beyond
    // the limits.
    BitmapPtr redrawnAtSize(Size size, float scale = 1) const;

    // Draws the image into the current graphics context (GraphicsContext::current()), filling
    // the rectangle; nothing happens without a current context.
    void drawInRect(const Rect& rect) const;

    // The PNG file of the pixels (the scale is not recorded); empty on failure.
    std::string pngData() const;

    // The pixel at column x, row y; transparent black outside the image.
    Rgba8 pixelAt(int x, int y) const;
    // All pixels, RGBA, rows top to bottom.
    const std::vector<std::uint8_t>& rgba() const;

    // The pixels, decoded now or on their first use; shared by an image and its stretchable
    // forms. Safe to read from any thread.
    class PixelStore;

    Bitmap(Passkey, int width, int height, std::shared_ptr<const PixelStore> pixels, float scale);

  private:
    // A bundle file read by imageNamed(): sized from its header, decoded on first use.
    static BitmapPtr namedFromFile(const std::string& path, float scale);

    int width_;
    int height_;
    std::shared_ptr<const PixelStore> pixels_;
    float scale_;
    int leftCapWidth_ = 0;
    int topCapHeight_ = 0;
    std::string name_;
};

}  // namespace platform::graphics
