#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvani::utils {

// A UTF-8 text prepared for searching in which canonically equivalent sequences count as equal
// ("é" as one code point matches "e" followed by U+0301, and the other way round).
//
// The text is cut into segments at its normalisation boundaries (before every code point that
// starts a new combining sequence) and each segment is decomposed (NFD) on its own; the
// concatenation is the NFD form of the whole text. A needle, decomposed as well, matches where
// its decomposition occurs in the text's decomposition *and* both ends of that occurrence fall
// on segment boundaries. So a match never starts or ends inside a combining sequence: "e" is not
// found in "e\u0301" (it would cut the accent off), and "\u0301" is not found there either.
// Every boundary maps back to a byte offset and a UTF-16 offset of the original text, so matches
// can be reported and replaced in the text as the caller gave it.
//
// Bytes that are not well-formed UTF-8 take part as U+FFFD and are kept as they are.
class CanonicalText {
  public:
    struct Segment {
        size_t byteBegin = 0;  // in the original UTF-8 text
        size_t byteEnd = 0;
        size_t utf16Begin = 0;  // UTF-16 offset of byteBegin
        size_t nfdBegin = 0;    // in decomposed()
        size_t nfdEnd = 0;
    };

    struct Match {
        size_t byteBegin = 0;
        size_t byteEnd = 0;
        size_t utf16Begin = 0;
        size_t utf16End = 0;
        size_t nfdEnd = 0;  // where a search for the next, non-overlapping match goes on
    };

    // Throws platform::Exception for texts of 2 GiB and more.
    explicit CanonicalText(std::string_view utf8);

    // The canonical decomposition of a whole text (the form a needle is searched in).
    static std::u16string decompose(std::string_view utf8);

    const std::u16string& decomposed() const { return decomposed_; }
    const std::vector<Segment>& segments() const { return segments_; }
    std::u16string_view decomposed(const Segment& segment) const;

    // Whether an ASCII target can be searched in `text` without decomposing it: true unless the
    // text holds one of the three code points whose canonical decomposition is ASCII
    // (U+037E, U+1FEF, U+212A). Every other ASCII character of a decomposed text is an ASCII
    // character of the text itself, or the start of a decomposition that goes on with a
    // non-ASCII mark, which no ASCII target can match whole.
    static bool asciiSearchApplies(std::string_view text, std::string_view target);
    // With asciiSearchApplies(): the byte offset of the first match at or after byte `from`,
    // that is the first occurrence not followed by a mark that joins its last character.
    static std::optional<size_t> findAscii(std::string_view text, std::string_view target,
                                           size_t from = 0);

    // The first match of `needleNfd` (a decompose() result) that begins at or after the
    // decomposed offset `from`. An empty needle is never found.
    std::optional<Match> find(std::u16string_view needleNfd, size_t from = 0) const;

  private:
    size_t byteLength_ = 0;
    size_t utf16Length_ = 0;
    std::u16string decomposed_;
    std::vector<Segment> segments_;
    // For every decomposed offset (and the end): the index of the segment starting there,
    // segments_.size() for the end, -1 inside a segment.
    std::vector<long> segmentAt_;
};

}  // namespace kalvani::utils
