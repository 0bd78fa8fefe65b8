#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16 conversion. Ill-formed input is replaced with U+FFFD rather than rejected.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// Number of UTF-16 code units of a UTF-8 text.
size_t utf16Length(std::string_view utf8);

// Full Unicode lower/upper casing (root locale).
std::string toLower(std::string_view utf8);
std::string toUpper(std::string_view utf8);

}  // namespace platform
