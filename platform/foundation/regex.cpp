/*
 * Wraps an ICU RegexPattern that is compiled once from UTF-8 text. Each query converts the subject
 * to a UnicodeString, makes a fresh matcher and converts the results back to UTF-8. currentMatch
 * turns the matcher's current state into a Match of UTF-16 ranges and UTF-8 group texts, and both
 * firstMatch and allMatches use it.
 */
#include "platform/foundation/regex.h"

#include "platform/foundation/exception.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace platform {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Maps each option bit to its ICU flag; bits outside the three named options are ignored.
uint32_t icuFlags(unsigned options) {
    uint32_t flags = 0;
    if (options & Regex::CaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & Regex::DotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    if (options & Regex::AnchorsMatchLines) flags |= UREGEX_MULTILINE;
    return flags;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Reads the current match of the matcher. Positions of a UnicodeString subject are UTF-16
// code units, which is how the ranges are counted.
Regex::Match currentMatch(const icu::RegexMatcher& matcher) {
    Regex::Match match;
    const int32_t groups = matcher.groupCount();
    match.ranges.reserve(groups + 1);
    match.groups.reserve(groups + 1);
    // The loop runs groupCount() + 1 times because group 0 is the whole match; for "(a)(b)?" that
    // gives three entries.
    for (int32_t g = 0; g <= groups; ++g) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher.start(g, status);
        const int32_t end = matcher.end(g, status);
        // A group that did not take part reports start -1. It gets the default Range {-1, 0} and
        // no text, so ranges and groups stay the same length. With "(a)|(b)" on "b", group 1 is
        // {-1, 0} and group 2 is {0, 1}.
        if (U_FAILURE(status) || start < 0) {
            match.ranges.push_back(Regex::Range{});
            match.groups.push_back(std::nullopt);
            continue;
        }
        // The length is counted in UTF-16 units while the group text is UTF-8, so "é" gives length
        // 1 but a two-byte string.
        match.ranges.push_back(Regex::Range{start, end - start});
        status = U_ZERO_ERROR;
        match.groups.push_back(utf8(matcher.group(g, status)));
    }
    return match;
}

}  // namespace

// The parse error details are not passed on; any compile failure, or a null pattern, becomes the
// same exception.
Regex::Regex(const std::string& pattern, unsigned options) : impl_(std::make_unique<Impl>()) {
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    impl_->pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern),
                                                    icuFlags(options), parseError, status));
    if (U_FAILURE(status) || !impl_->pattern) throw Exception("error", "invalid pattern");
}

// Defined here, where Impl is complete, because unique_ptr<Impl> needs the full type to destroy or
// move-assign it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

// A compiled pattern is shared read-only; every call makes its own matcher, so one Regex may be
// used from several threads at once.

std::optional<Regex::Match> Regex::firstMatch(const std::string& subject) const {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(subject);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(text, status));
    // A matcher that cannot be made reads as no match, not as an error.
    if (U_FAILURE(status) || !matcher) return std::nullopt;
    if (!matcher->find()) return std::nullopt;
    return currentMatch(*matcher);
}

std::vector<Regex::Match> Regex::allMatches(const std::string& subject) const {
    std::vector<Match> matches;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(subject);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(text, status));
    // Each find() resumes after the previous match, so matches come in order of position and do
    // not overlap.
    if (U_FAILURE(status) || !matcher) return matches;
    while (matcher->find()) matches.push_back(currentMatch(*matcher));
    return matches;
}

// Uses the same find() loop as allMatches but builds no Match, so the count equals
// allMatches(subject).size().
size_t Regex::numberOfMatches(const std::string& subject) const {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(subject);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return 0;
    size_t count = 0;
    while (matcher->find()) ++count;
    return count;
}

std::string Regex::replaceAll(const std::string& subject,
                              const std::string& replacementTemplate) const {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(subject);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(text, status));
    // If no matcher can be made the subject comes back unchanged; only a template error throws.
    if (U_FAILURE(status) || !matcher) return subject;
    const icu::UnicodeString result =
        matcher->replaceAll(icu::UnicodeString::fromUTF8(replacementTemplate), status);
    // A template naming a group the pattern does not have is a mistake in the caller's code.
    if (U_FAILURE(status)) throw Exception("error", "invalid replacement template");
    return utf8(result);
}

}  // namespace platform
