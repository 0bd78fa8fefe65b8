#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A regular expression with ICU's engine and the mobile platform's semantics: "." does not match
// line ends unless DotMatchesLineSeparators is given, lazy quantifiers, "$n" templates.
// Indices and lengths are in UTF-16 code units of the subject, as the platform counts them.
class Regex {
  public:
    enum Options : unsigned {
        None = 0,
        CaseInsensitive = 1 << 0,
        DotMatchesLineSeparators = 1 << 1,
        AnchorsMatchLines = 1 << 2,
    };

    struct Range {
        long location = -1;  // -1: the group did not take part
        long length = 0;
    };
    struct Match {
        std::vector<Range> ranges;                       // [0] is the whole match
        std::vector<std::optional<std::string>> groups;  // UTF-8 text of each range
    };

    // Throws platform::Exception("error", "invalid pattern") for a pattern ICU rejects.
    explicit Regex(const std::string& pattern, unsigned options = None);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    std::optional<Match> firstMatch(const std::string& subject) const;
    std::vector<Match> allMatches(const std::string& subject) const;
    // Replaces every match with the template ("$1" names a group; "\$" is a dollar sign).
    // Throws platform::Exception("error", "invalid replacement template") for a template that
    // names a group the pattern does not have.
    std::string replaceAll(const std::string& subject,
                           const std::string& replacementTemplate) const;
    size_t numberOfMatches(const std::string& subject) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
