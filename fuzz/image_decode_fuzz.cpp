// Image files from the network (offline images, previews, gallery pictures) through the image
// decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/graphics/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = platform::graphics::Bitmap::imageWithData(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (image) (void)image->size();
    return 0;
}
