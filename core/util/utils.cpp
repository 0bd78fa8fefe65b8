#include "core/util/utils.h"

#include "core/util/canonical_text.h"
#include "platform/foundation/exception.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/random.h"
#include "platform/foundation/utf16.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

namespace kalvani::utils {

namespace detail {

size_t randomIndex(size_t count) {
    return static_cast<size_t>(platform::random32()) % count;
}

}  // namespace detail

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether `target` can have no canonically equivalent occurrence in `text`, judged from bytes
// alone. In a decomposed text an ASCII character is the text's own character, or the start of
// the decomposition of a precomposed one, which always goes on with a combining mark, or the
// whole decomposition of U+037E, U+1FEF or U+212A (";", "`", "K"). So inside a run of ASCII
// characters of the target other than those three, every character but the last is followed
// by one that is no mark and must stand in the text as it is: a run whose leading part is not
// among the text's bytes rules every match out, without decomposing the text.
bool ruledOutByAsciiRuns(std::string_view text, std::string_view target) {
    const auto plain = [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != ';' && c != '`' && c != 'K';
    };
    size_t begin = 0;
    while (begin < target.size()) {
        if (!plain(target[begin])) {
            ++begin;
            continue;
        }
        size_t end = begin;
        while (end < target.size() && plain(target[end])) ++end;
        if (end - begin >= 2 &&
            text.find(target.substr(begin, end - begin - 1)) == std::string_view::npos)
            return true;
        begin = end;
    }
    return false;
}

// UTF-16 location of the first occurrence of `target` in `text`.
std::optional<size_t> firstLocation(std::string_view text, std::string_view target) {
    if (target.empty()) return std::nullopt;
    // Between ASCII texts every character is a whole combining sequence with no other
    // canonically equivalent spelling, so a plain search is exact (and byte offsets are UTF-16
    // offsets).
    if (isAscii(text) && isAscii(target)) {
        const size_t found = text.find(target);
        if (found == std::string_view::npos) return std::nullopt;
        return found;
    }
    if (CanonicalText::asciiSearchApplies(text, target)) {
        const auto found = CanonicalText::findAscii(text, target);
        if (!found) return std::nullopt;
        return platform::utf16Length(text.substr(0, *found));
    }
    const CanonicalText canonical(text);
    const auto match = canonical.find(CanonicalText::decompose(target));
    if (!match) return std::nullopt;
    return match->utf16Begin;
}

size_t utf16Size(std::string_view text) {
    return isAscii(text) ? text.size() : platform::utf16Length(text);
}

// The whitespace-and-newline set: tab, Unicode separators, U+000A..U+000D and U+0085.
bool isTrimmed(UChar32 c) {
    if (c < 0) return false;  // ill-formed bytes stay
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    switch (u_charType(c)) {
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return false;
    }
}

int32_t icuTextLength(size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw platform::Exception("error", "text too long");
    return static_cast<int32_t>(size);
}

}  // namespace

bool containsString(std::string_view text, std::string_view target) {
    return firstLocation(text, target).has_value();
}

bool startsWith(std::string_view text, std::string_view target) {
    const auto location = firstLocation(text, target);
    return location && *location == 0;
}

bool endsWith(std::string_view text, std::string_view target) {
    const auto location = firstLocation(text, target);
    return location && *location + utf16Size(target) == utf16Size(text);
}

std::string stringByTrimming(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = icuTextLength(text.size());

    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isTrimmed(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
// ICU's U8_PREV casts its text with a C-style cast.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
        U8_PREV(bytes, begin, previous, c);
#pragma GCC diagnostic pop
        if (!isTrimmed(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

void replaceOccurrencesOfString(std::string& text, std::string_view target,
                                std::string_view replacement) {
    if (target.empty() || text.empty()) return;
    // Built aside and assigned at the end: `target` and `replacement` may view into `text`.
    std::string result;
    size_t copied = 0;  // bytes of `text` already in `result`
    bool replaced = false;
    if (isAscii(text) && isAscii(target)) {
        size_t found = text.find(target);
        while (found != std::string::npos) {
            result.append(text, copied, found - copied);
            result.append(replacement);
            copied = found + target.size();
            replaced = true;
            found = text.find(target, copied);
        }
    } else if (CanonicalText::asciiSearchApplies(text, target)) {
        auto found = CanonicalText::findAscii(text, target);
        while (found) {
            result.append(text, copied, *found - copied);
            result.append(replacement);
            copied = *found + target.size();
            replaced = true;
            found = CanonicalText::findAscii(text, target, copied);
        }
    } else if (!ruledOutByAsciiRuns(text, target)) {
        const CanonicalText canonical(text);
        const std::u16string needle = CanonicalText::decompose(target);
        auto match = canonical.find(needle);
        while (match) {
            result.append(text, copied, match->byteBegin - copied);
            result.append(replacement);
            copied = match->byteEnd;
            replaced = true;
            match = canonical.find(needle, match->nfdEnd);
        }
    }
    if (!replaced) return;
    result.append(text, copied, std::string::npos);
    text = std::move(result);
}

void performAfterRunLoop(std::function<void()> step) {
    platform::MainExecutor::shared().performNextTurn(std::move(step));
}

std::string_view lastPathComponent(std::string_view text) {
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    if (text == "/") return text;
    const size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

int compareNumeric(std::string_view a, std::string_view b) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Leading zeros do not count; then the longer run is the larger number, and runs of
            // one length compare digit by digit.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            const size_t lengthA = endA - i, lengthB = endB - j;
            if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
            const int order = a.substr(i, lengthA).compare(b.substr(j, lengthB));
            if (order != 0) return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace kalvani::utils
