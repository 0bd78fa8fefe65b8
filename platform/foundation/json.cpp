#include "platform/foundation/json.h"

namespace platform {

std::optional<Json> parseJson(std::string_view bytes) {
    // The parser takes a NUL byte for the end of the input; JSON has no place for a raw NUL
    // (not even inside strings), so a body holding one is not JSON.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    // The parser reports malformed input (including ill-formed UTF-8 inside strings) as a
    // discarded value; the try/catch only keeps any other failure, such as running out of
    // memory on a huge body, from escaping to the caller.
    try {
        Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
