/*
 * Tests Regex. A pattern and its option flags are compiled on construction, which throws
 * platform::Exception for a bad pattern, and then used by firstMatch, allMatches, numberOfMatches
 * and replaceAll with $n templates. A match holds groups as optional strings and ranges whose
 * location and length count UTF-16 units, with -1 for a group that took no part.
 */
#include "platform/foundation/regex.h"

#include "platform/foundation/exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Regex;

// A pattern, its options OR-ed together, a subject, and the whole match expected from firstMatch.
struct FindCase {
    const char* pattern;
    unsigned options;
    std::string subject;
    std::optional<std::string> match;  // nothing: no match
};

TEST(RegexTest, OptionsChangeWhatMatches) {
    // Without DotMatchesLineSeparators the dot matches neither \n nor \r. The lazy .*? stops at
    // the first closing tag, while the greedy .* runs to the last one.
    const FindCase cases[] = {
        {"a.b", Regex::None, "a\nb", std::nullopt},
        {"a.b", Regex::None, "a\rb", std::nullopt},
        {"a.b", Regex::DotMatchesLineSeparators, "a\nb", "a\nb"},
        {"a.b", Regex::None, "a-b", "a-b"},
        {"привет", Regex::None, "ПРИВЕТ", std::nullopt},
        {"привет", Regex::CaseInsensitive, "ПРИВЕТ", "ПРИВЕТ"},
        {"^b$", Regex::None, "a\nb\nc", std::nullopt},
        {"^b$", Regex::AnchorsMatchLines, "a\nb\nc", "b"},
        {"<b>.*?</b>", Regex::None, "<b>1</b><b>2</b>", "<b>1</b>"},
        {"<b>.*</b>", Regex::None, "<b>1</b><b>2</b>", "<b>1</b><b>2</b>"},
        {"<b>.*?</b>", Regex::None, "<b>1\n</b>", std::nullopt},
        {"<b>.*?</b>", Regex::DotMatchesLineSeparators | Regex::CaseInsensitive, "<B>1\n</B>",
         "<B>1\n</B>"},
    };
    for (const auto& c : cases) {
        const auto match = Regex(c.pattern, c.options).firstMatch(c.subject);
        ASSERT_EQ(match.has_value(), c.match.has_value()) << c.pattern << " on " << c.subject;
        if (match) {
            // groups[0] is the whole match and is compared as an optional, so the case's expected
            // text must be present too.
            EXPECT_EQ(match->groups[0], c.match) << c.pattern;
        }
    }
}

struct ReplaceCase {
    const char* pattern;
    std::string subject;
    std::string replacement;
    std::string result;
};

TEST(RegexTest, ReplaceAllWithTemplates) {
    // $0 is the whole match and $1, $2 are groups. In C++ source, "\\$1" is a backslash before $,
    // which gives a literal "$1". Every match is replaced, and a subject with no match comes back
    // unchanged.
    const ReplaceCase cases[] = {
        {"(\\w+)@(\\w+)", "me@host, you@there", "$2 at $1", "host at me, there at you"},
        {"\\d+", "a1b22c333", "#", "a#b#c#"},
        {"\\d+", "no digits", "#", "no digits"},
        {"(x)", "axb", "\\$1", "a$1b"},
        {"(x)", "axb", "[$0$1]", "a[xx]b"},
        {"ё", "ёжик ёлка", "е", "ежик елка"},
        // A grey block with three runs of hyphens and text between them, taken out lazily:
        // the text after the block stays.
        {"<g><br/>-{3}.*?-{3}.*?-{3}<br/></g>",
         "A<g><br/>---x---y---<br/></g>B<g><br/>---<br/></g>C", "|", "A|B<g><br/>---<br/></g>C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Regex(c.pattern).replaceAll(c.subject, c.replacement), c.result) << c.pattern;
}

TEST(RegexTest, RangesCountUtf16UnitsBeforeTheMatch) {
    // "Ж" is one UTF-16 unit, the emoji two (a surrogate pair).
    const Regex regex("(\\d+)-(\\w+)");
    // Traced in UTF-16 units: "Жук" takes 0-2, the space 3, the emoji 4-5 and the next space 6, so
    // "42" starts at 7. The whole match "42-ёж" is 5 units long, and "ёж" starts at 7 + 3 = 10.
    const auto match = regex.firstMatch("Жук 😀 42-ёж!");
    ASSERT_TRUE(match);
    ASSERT_EQ(match->ranges.size(), 3u);
    EXPECT_EQ(match->ranges[0].location, 7);
    EXPECT_EQ(match->ranges[0].length, 5);
    EXPECT_EQ(match->ranges[1].location, 7);
    EXPECT_EQ(match->ranges[1].length, 2);
    EXPECT_EQ(match->ranges[2].location, 10);
    EXPECT_EQ(match->ranges[2].length, 2);
    EXPECT_EQ(match->groups[0], "42-ёж");
    EXPECT_EQ(match->groups[1], "42");
    EXPECT_EQ(match->groups[2], "ёж");
}

TEST(RegexTest, GroupThatDidNotTakePartIsAbsent) {
    // On "xb" only the second alternative matches, at index 1, so group 1 has location -1 and no
    // text.
    const auto match = Regex("(a)|(b)").firstMatch("xb");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->ranges[1].location, -1);
    EXPECT_EQ(match->groups[1], std::nullopt);
    EXPECT_EQ(match->ranges[2].location, 1);
    EXPECT_EQ(match->groups[2], "b");

    // An optional group that matched nothing is present and empty.
    const auto empty = Regex("a(x?)b").firstMatch("ab");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->groups[1], "");
    EXPECT_EQ(empty->ranges[1].location, 1);
    EXPECT_EQ(empty->ranges[1].length, 0);
}

TEST(RegexTest, AllMatchesAndCount) {
    const Regex regex("<img src=\"([^\"]+)\"");
    const std::string html = "<img src=\"a.png\"> text <img src=\"б.jpg\"><img alt=\"\">";
    const auto matches = regex.allMatches(html);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].groups[1], "a.png");
    EXPECT_EQ(matches[1].groups[1], "б.jpg");
    EXPECT_EQ(regex.numberOfMatches(html), 2u);
    EXPECT_EQ(regex.numberOfMatches(""), 0u);
    EXPECT_FALSE(regex.firstMatch("no images"));

    // Empty matches advance instead of looping forever.
    EXPECT_EQ(Regex("x*").numberOfMatches("ab"), 3u);
}

TEST(RegexTest, IllFormedSubjectDoesNotBreakMatching) {
    // The subject is split into two literals so the hex escape stops at \xff and does not swallow
    // the following "b" characters. The lone invalid byte still takes one position, which puts
    // "bb" at location 2.
    const auto match = Regex("b+").firstMatch(
        "a\xff"
        "bb");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->groups[0], "bb");
    EXPECT_EQ(match->ranges[0].location, 2);
}

TEST(RegexTest, InvalidPatternThrows) {
    // Each pattern must throw a platform::Exception with this name and reason. An accepted pattern
    // adds a failure but lets the loop go on to the rest.
    for (const char* pattern : {"(", "[a-", "*a", "a{2,1}", "(?<name"}) {
        try {
            Regex regex(pattern);
            ADD_FAILURE() << "accepted " << pattern;
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.name(), "error");
            EXPECT_EQ(e.reason(), "invalid pattern");
        }
    }
}

TEST(RegexTest, TemplateNamingAMissingGroupThrows) {
    // The template names group 2, but the pattern has only one group.
    EXPECT_THROW(Regex("(a)").replaceAll("a", "$2"), platform::Exception);
}

TEST(RegexTest, MovedRegexStillMatches) {
    Regex first("\\d");
    // Move construction leaves second able to match.
    Regex second = std::move(first);
    EXPECT_EQ(second.numberOfMatches("1a2"), 2u);
    Regex third("x");
    // Move assignment replaces third's own pattern with the moved one.
    third = std::move(second);
    EXPECT_EQ(third.numberOfMatches("1a2"), 2u);
}

}  // namespace
