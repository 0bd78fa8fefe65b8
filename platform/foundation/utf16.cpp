/*
 * Converts between UTF-8 and UTF-16, checks and repairs UTF-8, counts UTF-16 units and applies
 * Unicode case mapping, all through ICU. Every entry point first passes the input length through
 * icuLength, so input longer than INT32_MAX units throws Exception instead of being cut short. The
 * two conversions call ICU twice: once to measure, then once to fill a buffer of exactly that
 * size. Both put U+FFFD in place of ill-formed input.
 */
#include "platform/foundation/utf16.h"

#include "platform/foundation/exception.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <limits>

namespace platform {

namespace {

// U+FFFD, handed to ICU's conversions as the substitute for each ill-formed sequence.
constexpr UChar32 kReplacement = 0xFFFD;

// ICU counts lengths in int32_t.
int32_t icuLength(size_t size) {
    // ICU cannot take a length above INT32_MAX, so the call throws instead of narrowing the value.
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw Exception("error", "text too long");
    return static_cast<int32_t>(size);
}

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), icuLength(utf8.size())));
}

std::string fromUnicode(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
    const int32_t sourceLength = icuLength(utf8.size());
    // Empty input returns at once, before any ICU call.
    if (sourceLength == 0) return {};
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // With a null buffer of capacity 0, ICU only measures: it stores the needed UTF-16 length in
    // `length` and reports U_BUFFER_OVERFLOW_ERROR. That status is the expected outcome here, not
    // a failure.
    u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), sourceLength, kReplacement, nullptr,
                         &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::u16string out(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    // The buffer holds exactly `length` units and has no room for a terminator. ICU then reports a
    // not-terminated warning, which U_FAILURE does not count, so the result is kept. A real
    // failure gives an empty string, the same as for empty input.
    u_strFromUTF8WithSub(out.data(), length, nullptr, utf8.data(), sourceLength, kReplacement,
                         nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    const int32_t sourceLength = icuLength(utf16.size());
    if (sourceLength == 0) return {};
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Measures the UTF-8 byte count as toUtf16 does, with each substituted unit counted as the
    // three bytes of U+FFFD.
    u_strToUTF8WithSub(nullptr, 0, &length, utf16.data(), sourceLength, kReplacement, nullptr,
                       &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, nullptr, utf16.data(), sourceLength, kReplacement,
                       nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    // U8_NEXT rejects overlong forms, surrogates, values above U+10FFFF and cut sequences.
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = icuLength(bytes.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string toWellFormedUtf8(std::string_view bytes) {
    // U8_NEXT takes in one step the maximal subpart of an ill-formed sequence: the longest start
    // of a well-formed sequence there, or else the one byte.
    static constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = icuLength(bytes.size());
    std::string out;
    out.reserve(bytes.size());
    // Well-formed code points are not copied one by one. `kept` marks where the pending run of
    // good bytes starts, and the run is appended in one piece when an ill-formed sequence or the
    // end is reached.
    int32_t kept = 0;  // bytes before this are in `out`
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c >= 0) continue;
        // Example: for "a\xE2\x82b", the cut sequence at bytes 1..2 flushes "a", adds U+FFFD and
        // moves kept to 3. The final append then adds "b".
        out.append(bytes.data() + kept, static_cast<size_t>(start - kept));
        out.append(kReplacementBytes);
        kept = i;
    }
    out.append(bytes.data() + kept, static_cast<size_t>(length - kept));
    return out;
}

size_t utf16Length(std::string_view utf8) {
    const int32_t sourceLength = icuLength(utf8.size());
    // Returns 0 both for empty input and when ICU cannot measure the text.
    if (sourceLength == 0) return 0;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), sourceLength, kReplacement, nullptr,
                         &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return 0;
    return static_cast<size_t>(length);
}

std::string toLower(std::string_view utf8) {
    icu::UnicodeString text = toUnicode(utf8);
    text.toLower(icu::Locale::getRoot());
    return fromUnicode(text);
}

std::string toUpper(std::string_view utf8) {
    icu::UnicodeString text = toUnicode(utf8);
    // The root locale applies language-neutral rules. Full mapping can change the length: "ß"
    // becomes "SS" here.
    text.toUpper(icu::Locale::getRoot());
    return fromUnicode(text);
}

}  // namespace platform
