#include "platform/graphics/image_codec.h"

#include <climits>
#include <cstring>

// The stb implementations live in this file only, with internal linkage, so that no other
// library's copy of stb can clash with them. Only the three formats the site serves are decoded.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform::graphics::codec {

static_assert(STBI_MAX_DIMENSIONS == kMaxSide);

namespace {

// The decoder's JPEG reader builds each Huffman table into a 257-entry array before checking
// that the table's 16 code counts add up to at most 256, so a crafted table writes past the
// array. This walks the file's segments the way the decoder does (markers found after any
// bytes that are not 0xFF, entropy-coded data skipped up to the next marker) and refuses a
// file with such a table before the decoder sees it.
bool jpegTablesAreSafe(std::string_view bytes) {
    const std::size_t size = bytes.size();
    auto at = [&](std::size_t i) -> unsigned {  // the decoder reads zeros past the end
        return i < size ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    if (at(0) != 0xFF || at(1) != 0xD8) return true;  // not a JPEG
    std::size_t pos = 2;
    while (pos < size) {
        while (pos < size && at(pos) != 0xFF) ++pos;
        while (pos < size && at(pos) == 0xFF) ++pos;
        if (pos >= size) break;
        unsigned marker = at(pos++);
        if (marker == 0xD9) break;  // end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        std::size_t length = at(pos) << 8 | at(pos + 1);
        if (length < 2) break;  // the decoder stops here
        if (marker == 0xC4) {
            std::size_t p = pos + 2;
            long remaining = static_cast<long>(length) - 2;
            while (remaining > 0) {
                ++p;  // table class and id
                unsigned count = 0;
                for (int i = 0; i < 16; ++i) count += at(p++);
                if (count > 256) return false;
                p += count;
                remaining -= 17 + static_cast<long>(count);
            }
        }
        pos += length;
        if (marker == 0xDA) {  // a scan: entropy-coded data up to the next real marker
            while (pos + 1 < size) {
                unsigned next = at(pos + 1);
                if (at(pos) == 0xFF && next != 0x00 && next != 0xFF &&
                    !(next >= 0xD0 && next <= 0xD7)) {
                    break;
                }
                ++pos;
            }
        }
    }
    return true;
}

}  // namespace

bool withinLimits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

std::optional<Pixels> decode(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = static_cast<int>(bytes.size());
    if (!jpegTablesAreSafe(bytes)) return std::nullopt;

    // The header first: a huge image is refused before its pixels are allocated.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return std::nullopt;
    if (!withinLimits(width, height)) return std::nullopt;

    stbi_uc* decoded = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!decoded) return std::nullopt;
    Pixels pixels;
    if (withinLimits(width, height)) {
        pixels.width = width;
        pixels.height = height;
        std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        pixels.rgba.assign(decoded, decoded + size);
    }
    stbi_image_free(decoded);
    if (pixels.rgba.empty()) return std::nullopt;
    return pixels;
}

namespace {

void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

}  // namespace

std::string encodePng(const std::uint8_t* rgba, int width, int height) {
    std::string png;
    if (!rgba || !withinLimits(width, height)) return png;
    if (!stbi_write_png_to_func(appendBytes, &png, width, height, 4, rgba, width * 4)) png.clear();
    return png;
}

bool resample(const std::uint8_t* in, int width, int height, int inStride, std::uint8_t* out,
              int outWidth, int outHeight, int outStride) {
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return false;
    if (width == outWidth && height == outHeight) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(out + static_cast<std::ptrdiff_t>(y) * outStride,
                        in + static_cast<std::ptrdiff_t>(y) * inStride,
                        static_cast<std::size_t>(width) * 4);
        }
        return true;
    }
    return stbir_resize_uint8_generic(in, width, height, inStride, out, outWidth, outHeight,
                                      outStride, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                      STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

}  // namespace platform::graphics::codec
