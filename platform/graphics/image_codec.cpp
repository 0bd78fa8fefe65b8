#include "platform/graphics/image_codec.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/foundation/bundle.h"

namespace platform::graphics::codec {
namespace {

// The decoder's allocations go through these, so that one decode on a thread can be held to a
// budget of live bytes: an allocation that would go past it fails, and the decoder then gives
// up on the image. Outside a decode there is no budget. Each block carries its size in front.
struct DecodeBudget {
    std::size_t limit = 0;
    std::size_t live = 0;
};
thread_local DecodeBudget* currentBudget = nullptr;

constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* budgetedAllocate(void* old, std::size_t size) {
    std::size_t oldSize = 0;
    char* oldBlock = nullptr;
    if (old != nullptr) {
        oldBlock = static_cast<char*>(old) - kBlockHeader;
        std::memcpy(&oldSize, oldBlock, sizeof oldSize);
    }
    if (size > SIZE_MAX - kBlockHeader) return nullptr;
    if (DecodeBudget* budget = currentBudget) {
        const std::size_t others = budget->live - oldSize;
        if (size > budget->limit || others > budget->limit - size) return nullptr;
    }
    auto* block = static_cast<char*>(std::realloc(oldBlock, size + kBlockHeader));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    if (DecodeBudget* budget = currentBudget) budget->live = budget->live - oldSize + size;
    return block + kBlockHeader;
}

void budgetedFree(void* pointer) {
    if (pointer == nullptr) return;
    char* block = static_cast<char*>(pointer) - kBlockHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    if (DecodeBudget* budget = currentBudget) budget->live -= std::min(size, budget->live);
    std::free(block);
}

}  // namespace
}  // namespace platform::graphics::codec

#define STBI_MALLOC(size) ::platform::graphics::codec::budgetedAllocate(nullptr, size)
#define STBI_REALLOC(pointer, size) ::platform::graphics::codec::budgetedAllocate(pointer, size)
#define STBI_FREE(pointer) ::platform::graphics::codec::budgetedFree(pointer)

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
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform::graphics::codec {

static_assert(STBI_MAX_DIMENSIONS == kMaxSide);

namespace {

// Live decoder memory allowed per declared pixel: the inflated rows and the decoded image of a
// 16-bit PNG with alpha, and the conversion to 8-bit RGBA, with room to spare.
constexpr std::size_t kDecodeBytesPerPixel = 24;
constexpr std::size_t kDecodeSlackBytes = 1 << 20;

// Holds the decoder's allocations on this thread to a budget while it lives.
class BudgetScope {
  public:
    explicit BudgetScope(std::size_t limit) : budget_{limit, 0}, previous_(currentBudget) {
        currentBudget = &budget_;
    }
    ~BudgetScope() { currentBudget = previous_; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

  private:
    DecodeBudget budget_;
    DecodeBudget* previous_;
};

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The decoder's PNG reader grows its buffer for a chunk to the length the chunk claims before
// reading it, so a small file claiming a huge chunk makes it reserve that much. This walks the
// chunks up to IEND (or the end of the bytes) and refuses a file whose chunk claims more bytes
// than follow it.
bool pngChunksFit(std::string_view bytes) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.starts_with(kSignature)) return true;  // not a PNG
    std::size_t pos = kSignature.size();
    while (pos + 8 <= bytes.size()) {
        const std::uint64_t length = bigEndian32(bytes, pos);
        const std::string_view type = bytes.substr(pos + 4, 4);
        // Length, type, data and CRC.
        if (length + 12 > bytes.size() - pos) return false;
        if (type == "IEND") break;
        pos += static_cast<std::size_t>(length) + 12;
    }
    return true;
}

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
    // The decoder takes any run of 0xFF fill bytes before a marker, the first one included.
    if (at(0) != 0xFF) return true;  // not a JPEG
    std::size_t pos = 0;
    while (pos < size && at(pos) == 0xFF) ++pos;
    if (at(pos) != 0xD8) return true;  // not a JPEG
    ++pos;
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

std::int64_t maxDecodePixels() {
    const auto text = Bundle::main().infoValue("maxImagePixels");
    if (!text || text->empty()) return kDefaultDecodePixels;
    char* end = nullptr;
    const long long value = std::strtoll(text->c_str(), &end, 10);
    if (end == text->c_str() || *end != '\0' || value <= 0) return kDefaultDecodePixels;
    return std::min<long long>(value, kMaxPixels);
}

std::optional<std::pair<int, int>> probe(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    if (!jpegTablesAreSafe(bytes) || !pngChunksFit(bytes)) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    {
        BudgetScope headerOnly(kDecodeSlackBytes + bytes.size());
        if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                   static_cast<int>(bytes.size()), &width, &height, &channels)) {
            return std::nullopt;
        }
    }
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    if (!withinLimits(width, height) || pixels > maxDecodePixels()) return std::nullopt;
    return std::make_pair(width, height);
}

std::optional<Pixels> decode(std::string_view bytes) {
    // The header first: a huge or unsafe file is refused before its pixels are allocated.
    const auto declared = probe(bytes);
    if (!declared) return std::nullopt;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = declared->first, height = declared->second, channels = 0;
    const std::int64_t pixels64 = static_cast<std::int64_t>(width) * height;

    BudgetScope budget(static_cast<std::size_t>(pixels64) * kDecodeBytesPerPixel +
                       kDecodeSlackBytes + bytes.size());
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
