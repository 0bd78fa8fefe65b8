#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A decimal text read as a signed integer the way the platform's string number readers do:
// leading white space, an optional sign, then digits up to the first other character. No
// digits read 0; a value out of range saturates at the type's nearest limit.
std::int64_t longLongValue(std::string_view text);
std::int32_t intValue(std::string_view text);

inline std::int64_t longLongValue(const std::string& text) {
    return longLongValue(std::string_view(text));
}
inline std::int32_t intValue(const std::string& text) {
    return intValue(std::string_view(text));
}

// The same for a text that may be absent (absent reads 0).
inline std::int64_t longLongValue(const std::optional<std::string>& text) {
    return text ? longLongValue(std::string_view(*text)) : 0;
}
inline std::int32_t intValue(const std::optional<std::string>& text) {
    return text ? intValue(std::string_view(*text)) : 0;
}

}  // namespace platform
