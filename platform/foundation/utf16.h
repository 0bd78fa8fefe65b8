#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16 conversion. Ill-formed input is replaced with U+FFFD rather than rejected.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// The bytes with each ill-formed sequence replaced by U+FFFD, one for every maximal subpart (as
// decoders of the Unicode standard's practice read it: ICU's, browsers'): a cut "\xE2\x82" gives
// one, an overlong "\xC0\xAF" two, an encoded surrogate three. Well-formed UTF-8 comes back as
// it is.
std::string toWellFormedUtf8(std::string_view bytes);

// Number of UTF-16 code units of a UTF-8 text.
size_t utf16Length(std::string_view utf8);

// Full Unicode lower/upper casing (root locale).
std::string toLower(std::string_view utf8);
std::string toUpper(std::string_view utf8);

}  // namespace platform
