/*
 * Measures and edits UTF-8 text in UTF-16 code units, converting the whole text to UTF-16, and
 * back, on each call.
 */
#include "platform/ui/key_input.h"

#include <algorithm>

#include "platform/foundation/utf16.h"

namespace platform::ui {

std::size_t lastCharacterUtf16Units(const std::string& utf8) {
    std::u16string units = platform::toUtf16(utf8);
    if (units.empty()) return 0;
    char16_t last = units.back();
    // A low surrogate ends a pair that makes one character.
    if (last >= 0xDC00 && last <= 0xDFFF && units.size() >= 2) {
        // Example: units {0x61, 0xD83D, 0xDE00} answer 2, while a low surrogate with no high one
        // before it counts as 1.
        char16_t before = units[units.size() - 2];
        if (before >= 0xD800 && before <= 0xDBFF) return 2;
    }
    return 1;
}

std::string replaceUtf16Range(const std::string& utf8, TextRange range,
                              const std::string& replacement) {
    std::u16string units = platform::toUtf16(utf8);
    // Ranges are clamped to the text: on a 3-unit text, {5, 2} becomes {3, 0}, so the replacement
    // is appended.
    std::size_t location = std::min(range.location, units.size());
    std::size_t length = std::min(range.length, units.size() - location);
    units.replace(location, length, platform::toUtf16(replacement));
    return platform::toUtf8(units);
}

}  // namespace platform::ui
