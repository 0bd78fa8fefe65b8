#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The image codecs behind Bitmap: decoding, PNG encoding and resampling of RGBA pixels (8 bits
// per channel, not premultiplied, rows top to bottom without padding). Internal to
// platform/graphics; the rest of the system goes through Bitmap.
namespace platform::graphics::codec {

// Bitmaps above these limits are never made.
inline constexpr int kMaxSide = 16384;
inline constexpr std::int64_t kMaxPixels = 100'000'000;

bool withinLimits(std::int64_t width, std::int64_t height);

// The most pixels a decoded image may have: the bundle's "maxImagePixels" when it is a positive
// whole number, else kDefaultDecodePixels (4096 x 4096, plenty for a phone or tablet screen).
inline constexpr std::int64_t kDefaultDecodePixels = 4096 * 4096;
std::int64_t maxDecodePixels();

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// PNG, JPEG or GIF (its first frame) to RGBA. Nothing for bytes that are not such an image,
// are damaged, or describe an image above the limits. The size the file declares is checked
// before any pixel memory is taken, a PNG chunk that claims more bytes than the file holds is
// refused before the decoder sees it, and the decoder's own allocations are held to what an
// image of the declared size needs, so no file can make it reserve more.
std::optional<Pixels> decode(std::string_view bytes);

// The width and height in pixels that decode() would give, read from the header alone (no
// pixels are decoded). Nothing for every file that decode() refuses before decoding: bytes that
// are not a PNG, JPEG or GIF header, unsafe or lying chunks and tables, sizes above the limits
// or above maxDecodePixels(). A file whose pixel data is damaged past the header still probes.
std::optional<std::pair<int, int>> probe(std::string_view bytes);

// The PNG file of the pixels; empty on failure.
std::string encodePng(const std::uint8_t* rgba, int width, int height);

// Resamples a width x height block (rows `inStride` bytes apart) to outWidth x outHeight (rows
// `outStride` bytes apart), alpha-weighted. The same size is copied exactly. False when a size
// is not positive.
bool resample(const std::uint8_t* in, int width, int height, int inStride, std::uint8_t* out,
              int outWidth, int outHeight, int outStride);

}  // namespace platform::graphics::codec
