/*
 * Builds a segmented NFD form of a UTF-8 text and searches in it. The constructor walks the bytes
 * once, groups code points into segments at ICU normalisation boundaries, decomposes each segment,
 * then indexes where segments start in the decomposed string. find() looks up a decomposed needle
 * and accepts only occurrences whose two ends fall on segment starts, mapping them back to byte
 * and UTF-16 offsets. The ASCII helpers work on the raw bytes instead for plain targets. One
 * lazily fetched NFD normaliser serves every call.
 */
#include "core/util/canonical_text.h"

#include "platform/foundation/exception.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <limits>

namespace kalvani::utils {

namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// ICU indexes with int32_t, so a size above INT32_MAX throws here instead of wrapping to a
// negative length.
int32_t icuLength(size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw platform::Exception("error", "text too long");
    return static_cast<int32_t>(size);
}

// NFD is part of ICU's built-in data; a failure here means a broken installation.
const icu::Normalizer2& nfd() {
    // The language runs this static initialisation once, even with several threads. If the lookup
    // throws, the next call tries again.
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status) || normalizer == nullptr)
            throw platform::Exception("error", "Unicode normalisation data is missing");
        return normalizer;
    }();
    return *instance;
}

void appendDecomposed(std::u16string& out, const icu::UnicodeString& text) {
    const icu::Normalizer2& normalizer = nfd();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString decomposed = normalizer.normalize(text, status);
    // When normalisation fails, the text is appended undecomposed, so the output still covers
    // every input code point.
    const icu::UnicodeString& result = U_SUCCESS(status) ? decomposed : text;
    out.append(reinterpret_cast<const char16_t*>(result.getBuffer()),
               static_cast<size_t>(result.length()));
}

}  // namespace

CanonicalText::CanonicalText(std::string_view utf8) : byteLength_(utf8.size()) {
    const icu::Normalizer2& normalizer = nfd();
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = icuLength(utf8.size());
    // This is only a capacity hint; the string grows past it when needed.
    decomposed_.reserve(utf8.size());

    icu::UnicodeString pending;  // code points of the current segment
    Segment current;
    auto flush = [&](size_t byteEnd) {
        current.byteEnd = byteEnd;
        current.nfdBegin = decomposed_.size();
        // A segment made of one inert code point, such as a plain ASCII letter, cannot change
        // under NFD. It is copied as it is and the normaliser call is skipped.
        const UChar32 only = pending.char32At(0);
        if (pending.length() == U16_LENGTH(only) && normalizer.isInert(only)) {
            decomposed_.append(reinterpret_cast<const char16_t*>(pending.getBuffer()),
                               static_cast<size_t>(pending.length()));
        } else {
            appendDecomposed(decomposed_, pending);
        }
        current.nfdEnd = decomposed_.size();
        segments_.push_back(current);
        pending.remove();
    };

    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative value for ill-formed bytes and still moves past them. U+FFFD
        // (one UTF-16 unit) stands for them in the decomposed and UTF-16 counts, while the
        // segment's byte range covers the original bytes.
        if (c < 0) c = kReplacement;
        // The start of the text is a boundary even before a lone combining mark.
        if (start == 0 || normalizer.hasBoundaryBefore(c)) {
            if (start != 0) flush(static_cast<size_t>(start));
            current = Segment{};
            current.byteBegin = static_cast<size_t>(start);
            // utf16Length_ is the UTF-16 length read so far, which is this code point's UTF-16
            // offset.
            current.utf16Begin = utf16Length_;
        }
        pending.append(c);
        utf16Length_ += static_cast<size_t>(U16_LENGTH(c));
    }
    // The last segment ends at the text's end. An empty text gets no segment at all.
    if (length > 0) flush(static_cast<size_t>(length));

    segmentAt_.assign(decomposed_.size() + 1, -1);
    for (size_t k = 0; k < segments_.size(); ++k)
        segmentAt_[segments_[k].nfdBegin] = static_cast<long>(k);
    // find() reads the value segments_.size() as "ends at the end of the text".
    segmentAt_[decomposed_.size()] = static_cast<long>(segments_.size());
}

bool CanonicalText::asciiSearchApplies(std::string_view text, std::string_view target) {
    for (char c : target)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    // These are the UTF-8 forms of U+037E, U+1FEF and U+212A, whose decompositions are ASCII. A
    // target with any byte of 0x80 or above is rejected before this point.
    for (const std::string_view singleton : {"\xCD\xBE", "\xE1\xBF\xAF", "\xE2\x84\xAA"})
        if (text.find(singleton) != std::string_view::npos) return false;
    return true;
}

std::optional<size_t> CanonicalText::findAscii(std::string_view text, std::string_view target,
                                               size_t from) {
    if (target.empty()) return std::nullopt;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = icuLength(text.size());
    // In UTF-8 an ASCII byte never occurs inside a multi-byte sequence, so a byte match always
    // starts on a code point. Only its end needs checking.
    size_t found = text.find(target, from);
    while (found != std::string_view::npos) {
        int32_t end = static_cast<int32_t>(found + target.size());
        if (end == length) return found;
        UChar32 next;
        U8_NEXT(bytes, end, length, next);
        // The match is accepted when the next bytes are ill-formed or start a new segment.
        // Otherwise the following mark would join the target's last letter, as U+0301 does after
        // "e", and the search goes on one byte further.
        if (next < 0 || nfd().hasBoundaryBefore(next)) return found;
        found = text.find(target, found + 1);
    }
    return std::nullopt;
}

std::u16string CanonicalText::decompose(std::string_view utf8) {
    std::u16string out;
    appendDecomposed(
        out, icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), icuLength(utf8.size()))));
    return out;
}

std::u16string_view CanonicalText::decomposed(const Segment& segment) const {
    return std::u16string_view(decomposed_)
        .substr(segment.nfdBegin, segment.nfdEnd - segment.nfdBegin);
}

std::optional<CanonicalText::Match> CanonicalText::find(std::u16string_view needleNfd,
                                                        size_t from) const {
    if (needleNfd.empty()) return std::nullopt;
    size_t position = from;
    while (position <= decomposed_.size()) {
        // Candidates come from a plain UTF-16 search. When an end falls inside a segment, the
        // search retries one unit later, so a later aligned occurrence is still found.
        const size_t found = decomposed_.find(needleNfd.data(), position, needleNfd.size());
        if (found == std::u16string::npos) return std::nullopt;
        const size_t end = found + needleNfd.size();
        const long first = segmentAt_[found];
        // end is at most decomposed_.size(), which always has a slot in segmentAt_.
        const long last = segmentAt_[end];
        if (first >= 0 && last >= 0) {
            const auto firstIndex = static_cast<size_t>(first);
            const auto lastIndex = static_cast<size_t>(last);
            Match match;
            match.byteBegin = segments_[firstIndex].byteBegin;
            match.utf16Begin = segments_[firstIndex].utf16Begin;
            const bool atEnd = lastIndex == segments_.size();
            match.byteEnd = atEnd ? byteLength_ : segments_[lastIndex].byteBegin;
            match.utf16End = atEnd ? utf16Length_ : segments_[lastIndex].utf16Begin;
            // A caller that passes nfdEnd as the next `from` gets matches that do not overlap.
            match.nfdEnd = end;
            return match;
        }
        position = found + 1;
    }
    return std::nullopt;
}

}  // namespace kalvani::utils
