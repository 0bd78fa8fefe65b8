/*
 * Makes and serves immutable images: decodes file bytes or raw pixels into a Bitmap, picks @2x
 * files on high-scale screens, caches bundle images by path and scale, and derives stretchable and
 * redrawn copies. Every maker ends at the Passkey constructor. A Bitmap only points at a shared
 * PixelStore, so copies with other caps share one pixel buffer. Bundle images keep their file
 * bytes in the store and decode them on the first rgba() call; every other store is built already
 * decoded. The file-wide cache has its own mutex and is emptied by a reset callback.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/process_reset.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/rasterizer.h"

namespace platform::graphics {

namespace {

// No image file is anywhere near this; a bigger file is not read at all.
constexpr std::uint64_t kMaxFileBytes = 256ull * 1024 * 1024;
constexpr const char* kRetinaSuffix = "@2x";

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A missing size, an empty file or one above kMaxFileBytes is refused before any byte is read.
std::optional<std::string> readImageFile(const std::string& path) {
    auto size = FileManager::fileSize(path);
    if (!size || *size == 0 || *size > kMaxFileBytes) return std::nullopt;
    return FileManager::readFile(path);
}

BitmapPtr fromFile(const std::string& path, float scale) {
    auto bytes = readImageFile(path);
    if (!bytes) return nullptr;
    // imageWithData has just made this image and nobody else holds it yet, so casting away const
    // to set its name touches no other caller's image.
    auto image = std::const_pointer_cast<Bitmap>(Bitmap::imageWithData(*bytes, scale));
    if (image) image->setName(std::filesystem::path(path).filename().string());
    return image;
}

// The bundle's images by file, read once: bundle resources do not change while the
// application runs, and images are immutable, so every caller may share one.
struct NamedImages {
    std::mutex mutex;
    std::map<std::string, BitmapPtr> byPath;
};

NamedImages& namedImages() {
    static NamedImages images;
    return images;
}

// The callback handed to ProcessResetRegistrar empties the cache under its mutex.
const ProcessResetRegistrar bitmapReset([] {
    std::lock_guard lock(namedImages().mutex);
    namedImages().byPath.clear();
});

}  // namespace

class Bitmap::PixelStore {
  public:
    // Already-decoded pixels: ready from the start, so rgba() never takes the mutex.
    explicit PixelStore(std::vector<std::uint8_t> rgba) : ready_(true), rgba_(std::move(rgba)) {}
    // File bytes whose header probed as width x height, decoded on the first call of rgba().
    PixelStore(std::string encoded, int width, int height)
        : ready_(false), encoded_(std::move(encoded)), width_(width), height_(height) {}

    const std::vector<std::uint8_t>& rgba() const {
        // Fast path. The acquire load pairs with the release store in decode(), so a thread that
        // sees true also sees the finished rgba_.
        if (!ready_.load(std::memory_order_acquire)) decode();
        return rgba_;
    }

  private:
    // Decodes at most once. Threads that lose the race wait on the mutex, then return at the
    // re-check; the lock makes a relaxed load enough there.
    void decode() const {
        std::lock_guard lock(mutex_);
        if (ready_.load(std::memory_order_relaxed)) return;
        auto decoded = codec::decode(encoded_);
        const std::size_t bytes =
            static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
        // The decoded size must match the probed header, because width_ and height_ already sized
        // the Bitmap. Example: a 10x10 header needs 400 bytes; any other result becomes 400 zero
        // bytes.
        if (decoded && decoded->rgba.size() == bytes) {
            rgba_ = std::move(decoded->rgba);
        } else {
            rgba_.assign(bytes, 0);  // damaged past its header: transparent, of the stated size
        }
        // Releases the encoded bytes after decoding. Swapping with an empty string frees the
        // capacity, which clear() need not do.
        std::string().swap(encoded_);
        ready_.store(true, std::memory_order_release);
    }

    // These are mutable because decoding happens inside the const rgba(). rgba_ is not written
    // again once ready_ is true, so the reference rgba() returns stays valid.
    mutable std::mutex mutex_;
    mutable std::atomic<bool> ready_;
    mutable std::string encoded_;
    mutable std::vector<std::uint8_t> rgba_;
    int width_ = 0;
    int height_ = 0;
};

Bitmap::Bitmap(Passkey, int width, int height, std::shared_ptr<const PixelStore> pixels,
               float scale)
    : width_(width), height_(height), pixels_(std::move(pixels)), scale_(validScale(scale)) {}

const std::vector<std::uint8_t>& Bitmap::rgba() const {
    return pixels_->rgba();
}

BitmapPtr Bitmap::namedFromFile(const std::string& path, float scale) {
    auto& images = namedImages();
    const std::string key = path + "#" + std::to_string(scale);
    {
        std::lock_guard lock(images.mutex);
        if (auto found = images.byPath.find(key); found != images.byPath.end())
            return found->second;
    }
    // The file is read and probed outside the lock, so a slow read does not hold up other lookups.
    // Failures are not cached and are retried on the next call.
    auto bytes = readImageFile(path);
    if (!bytes) return nullptr;
    const auto pixels = codec::probe(*bytes);
    if (!pixels) return nullptr;
    const auto [width, height] = *pixels;
    // Only the header has been probed so far. The bytes move into the store and are decoded on
    // first use.
    auto store = std::make_shared<const PixelStore>(std::move(*bytes), width, height);
    auto image = std::make_shared<Bitmap>(Passkey{}, width, height, std::move(store), scale);
    image->name_ = std::filesystem::path(path).filename().string();
    std::lock_guard lock(images.mutex);
    // Another thread may have read the same file meanwhile: every caller gets the first image.
    return images.byPath.emplace(key, std::move(image)).first->second;
}

BitmapPtr Bitmap::imageWithData(std::string_view bytes, float scale) {
    auto decoded = codec::decode(bytes);
    if (!decoded) return nullptr;
    return withPixels(decoded->width, decoded->height, std::move(decoded->rgba), scale);
}

// Example: a 200x100 pixel header at scale 2 gives 100x50 points; an invalid scale counts as 1.
std::optional<Size> Bitmap::sizeOfImageData(std::string_view bytes, float scale) {
    const auto pixels = codec::probe(bytes);
    if (!pixels) return std::nullopt;
    const float perPoint = validScale(scale);
    return Size{static_cast<float>(pixels->first) / perPoint,
                static_cast<float>(pixels->second) / perPoint};
}

BitmapPtr Bitmap::withPixels(int width, int height, std::vector<std::uint8_t> rgba, float scale) {
    if (!codec::withinLimits(width, height)) return nullptr;
    // The limits are checked first. The product is taken in size_t, so width x height x 4 cannot
    // overflow int.
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return nullptr;
    }
    auto pixels = std::make_shared<const PixelStore>(std::move(rgba));
    return std::make_shared<const Bitmap>(Passkey{}, width, height, std::move(pixels), scale);
}

BitmapPtr Bitmap::imageWithContentsOfFile(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path file(path);
    std::string stem = file.stem().string();
    // A path with no file name gives nothing.
    if (stem.empty()) return nullptr;
    if (endsWith(stem, kRetinaSuffix)) return fromFile(path, 2);
    if (platform::Device::screenScale() >= 2) {
        fs::path retina = file.parent_path() / (stem + kRetinaSuffix + file.extension().string());
        if (auto image = fromFile(retina.string(), 2)) return image;
    }
    return fromFile(path, 1);
}

BitmapPtr Bitmap::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    std::string base = name;
    std::string type = "png";
    auto dot = name.rfind('.');
    // The type is split off only when the dot is neither first nor last. "icon.jpg" gives base
    // "icon" and type "jpg", while ".hidden" and "name." keep the whole name with type "png".
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
        base = name.substr(0, dot);
        type = name.substr(dot + 1);
    }
    struct Candidate {
        std::string name;
        float scale;
    };
    std::vector<Candidate> candidates;
    if (endsWith(base, kRetinaSuffix)) {
        candidates.push_back({base, 2});
    } else if (platform::Device::screenScale() >= 2) {
        candidates = {{base + kRetinaSuffix, 2}, {base, 1}};
    } else {
        candidates = {{base, 1}, {base + kRetinaSuffix, 2}};
    }
    for (const Candidate& candidate : candidates) {
        auto path = platform::Bundle::main().pathForResource(candidate.name, type);
        if (!path) continue;
        // A candidate that has a path but fails to read or probe does not end the search; the next
        // candidate is tried.
        if (auto image = namedFromFile(*path, candidate.scale)) return image;
    }
    return nullptr;
}

Size Bitmap::size() const {
    return {static_cast<float>(width_) / scale_, static_cast<float>(height_) / scale_};
}

BitmapPtr Bitmap::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
    // A cap may take the image but for its last point, which is the part that stretches.
    auto limit = [this](int pixels) {
        return std::max(0, static_cast<int>(std::floor((pixels - 1) / scale_)));
    };
    // The copy shares pixels_ and keeps the name, so no pixels are copied or decoded.
    auto image = std::make_shared<Bitmap>(Passkey{}, width_, height_, pixels_, scale_);
    image->name_ = name_;
    image->leftCapWidth_ = std::clamp(leftCapWidth, 0, limit(width_));
    image->topCapHeight_ = std::clamp(topCapHeight, 0, limit(height_));
    return image;
}

BitmapPtr Bitmap::redrawnAtSize(Size size, float scale) const {
    scale = validScale(scale);
    double width = std::round(static_cast<double>(size.width) * scale);
    double height = std::round(static_cast<double>(size.height) * scale);
    // The test is negated so that NaN sizes are refused too. Example: 10.3 x 5 points at scale 2
    // round to 21 x 10 pixels.
    if (!(width >= 1 && height >= 1 && width <= codec::kMaxSide && height <= codec::kMaxSide)) {
        return nullptr;
    }
    int w = static_cast<int>(width), h = static_cast<int>(height);
    auto pixels = drawnPixels(*this, w, h, scale, scale);
    // withPixels then checks codec::withinLimits and the byte count again.
    if (pixels.empty()) return nullptr;
    return withPixels(w, h, std::move(pixels), scale);
}

void Bitmap::drawInRect(const Rect& rect) const {
    // shared_from_this works here because every Bitmap in this file is created by make_shared.
    if (auto context = GraphicsContext::current()) context->drawImage(rect, shared_from_this());
}

std::string Bitmap::pngData() const {
    return codec::encodePng(rgba().data(), width_, height_);
}

Rgba8 Bitmap::pixelAt(int x, int y) const {
    // Reading a pixel decodes a bundle image that is still encoded. Example: at width 10, pixel
    // (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = &rgba()[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace platform::graphics
