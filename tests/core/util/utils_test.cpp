/*
 * Tests the generic helpers for vectors and sets: queries, pops, random picks and shuffles. It
 * also covers text search, trimming and replacing that follow Unicode canonical equivalence, the
 * last path component, deferring a closure to a later main-loop turn, and numeric comparison of
 * dotted version texts. The random tests reseed platform::seedRandom and draw the numbers the
 * helper is expected to draw. They then reseed with the same seed, so the helper sees that same
 * sequence and its choice can be predicted. The run-loop tests use the main-thread fixture and
 * drive the shared main executor with runUntilIdle.
 */
#include "core/util/utils.h"

#include "platform/foundation/main_executor.h"
#include "platform/foundation/random.h"
#include "tests/support/main_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kalvani::utils;

// ---- vectors --------------------------------------------------------------------------------

TEST(VectorUtilsTest, EmptyVectorGivesNothingAndCallsNoClosure) {
    const std::vector<int> empty;
    // Every closure bumps one counter, so the final check proves that no helper called a closure
    // for an empty input.
    int calls = 0;
    auto predicate = [&](int) {
        ++calls;
        return true;
    };
    auto mapping = [&](int x) {
        ++calls;
        return x;
    };

    EXPECT_FALSE(firstObject(empty));
    EXPECT_FALSE(randomObject(empty));
    EXPECT_TRUE(shuffled(empty).empty());
    EXPECT_FALSE(any(empty));
    EXPECT_TRUE(where(empty, predicate).empty());
    EXPECT_TRUE(select(empty, mapping).empty());
    EXPECT_FALSE(any(empty, predicate));
    EXPECT_EQ(calls, 0);
}

TEST(VectorUtilsTest, PopsOnEmptyVectorGiveNothingAndLeaveItEmpty) {
    std::vector<std::string> v;
    EXPECT_FALSE(popObject(v));
    EXPECT_FALSE(popFirstObject(v));
    EXPECT_FALSE(popRandomObject(v));
    EXPECT_TRUE(v.empty());
}

TEST(VectorUtilsTest, OneElementVector) {
    const std::vector<std::string> one{"only"};
    // With one element any draw modulo 1 is 0, so every seed must give the same pick, and the
    // shuffle must keep the order.
    for (uint64_t seed = 0; seed < 20; ++seed) {
        platform::seedRandom(seed);
        EXPECT_EQ(randomObject(one), "only");
        EXPECT_EQ(shuffled(one), one);
    }
    EXPECT_EQ(firstObject(one), "only");
    EXPECT_TRUE(any(one));
}

TEST(VectorUtilsTest, FirstObjectOfSharedPointers) {
    auto a = std::make_shared<int>(1);
    const std::vector<std::shared_ptr<int>> v{a, std::make_shared<int>(2)};
    // shared_ptr equality compares the stored pointers, so this checks that the first element
    // itself comes back, not another pointer to an equal int.
    EXPECT_EQ(firstObject(v), a);
}

TEST(VectorUtilsTest, AnyStopsAtFirstMatch) {
    const std::vector<int> v{1, 2, 3};
    // The visit log shows that the predicate is not called again once it returns true, so 3 is
    // never seen. When nothing matches, every element is visited in order.
    std::vector<int> visited;
    EXPECT_TRUE(any(v, [&](int x) {
        visited.push_back(x);
        return x == 2;
    }));
    EXPECT_EQ(visited, (std::vector<int>{1, 2}));

    visited.clear();
    EXPECT_FALSE(any(v, [&](int x) {
        visited.push_back(x);
        return x > 5;
    }));
    EXPECT_EQ(visited, v);
}

TEST(VectorUtilsTest, WhereAndSelectKeepOrderAndVisitEachOnce) {
    // where keeps the input order rather than sorting (5, 8, 6), and both helpers call their
    // closure exactly once per element, in order.
    const std::vector<int> v{5, 2, 8, 1, 6};
    std::vector<int> visited;
    EXPECT_EQ(where(v,
                    [&](int x) {
                        visited.push_back(x);
                        return x > 4;
                    }),
              (std::vector<int>{5, 8, 6}));
    EXPECT_EQ(visited, v);
    EXPECT_TRUE(where(v, [](int) { return false; }).empty());

    visited.clear();
    const std::vector<std::string> mapped = select(v, [&](int x) {
        visited.push_back(x);
        return std::to_string(x * 10);
    });
    EXPECT_EQ(mapped, (std::vector<std::string>{"50", "20", "80", "10", "60"}));
    EXPECT_EQ(visited, v);
}

TEST(VectorUtilsTest, PopObjectAndPopFirstObject) {
    // popObject takes from the back and popFirstObject from the front, each shrinking the vector
    // by one.
    std::vector<std::string> v{"a", "b", "c"};
    EXPECT_EQ(popObject(v), "c");
    EXPECT_EQ(v, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(popFirstObject(v), "a");
    EXPECT_EQ(v, (std::vector<std::string>{"b"}));
    EXPECT_EQ(popFirstObject(v), "b");
    EXPECT_TRUE(v.empty());
}

TEST(VectorUtilsTest, RandomPicksUseRandomNumberModuloCount) {
    const std::vector<int> original{10, 11, 12, 13, 14, 15, 16};
    // Each check holds only if the helper takes exactly one random32 draw and reduces it modulo
    // the size. A draw of 100, for example, picks index 100 % 7 = 2, the element 12.
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        platform::seedRandom(seed);
        const size_t first = platform::random32() % original.size();

        platform::seedRandom(seed);
        EXPECT_EQ(randomObject(original), original[first]);

        // A separate seed range, so the pop is checked against other draws than the pick.
        platform::seedRandom(seed + 1000);
        const size_t popIndex = platform::random32() % original.size();
        std::vector<int> v = original;
        platform::seedRandom(seed + 1000);
        EXPECT_EQ(popRandomObject(v), original[popIndex]);
        // The expected remainder erases at the drawn index, so the later elements must move down
        // in order rather than the last one filling the gap.
        std::vector<int> rest = original;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(popIndex));
        EXPECT_EQ(v, rest) << "the others keep their order";
    }
}

TEST(VectorUtilsTest, ShuffledInsertsEachElementAtRandomIndex) {
    const std::vector<char> input{'a', 'b', 'c', 'd', 'e', 'f'};
    for (uint64_t seed = 0; seed < 50; ++seed) {
        // The insertion positions the random source gives for this seed: element i goes to
        // index r % (i + 1) of the result built so far.
        platform::seedRandom(seed);
        std::string expected;
        for (size_t i = 0; i < input.size(); ++i) {
            // For instance, draws 7 and 4 put a at 7 % 1 = 0, giving "a", then b at 4 % 2 = 0,
            // giving "ba". The first element always lands at index 0.
            const size_t index = platform::random32() % (i + 1);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(index), input[i]);
        }

        platform::seedRandom(seed);
        const std::vector<char> result = shuffled(input);
        EXPECT_EQ(std::string(result.begin(), result.end()), expected) << "seed " << seed;
        // Independent of the model above, the result must hold each input exactly once.
        EXPECT_TRUE(std::is_permutation(result.begin(), result.end(), input.begin()));
    }
}

// ---- sets -----------------------------------------------------------------------------------

TEST(SetUtilsTest, EmptySet) {
    const std::set<int> empty;
    // As for vectors, no closure may run on an empty set.
    int calls = 0;
    EXPECT_FALSE(any(empty));
    EXPECT_TRUE(where(empty, [&](int) {
                    ++calls;
                    return true;
                }).empty());
    EXPECT_TRUE(select(empty, [&](int x) {
                    ++calls;
                    return x;
                }).empty());
    EXPECT_FALSE(any(empty, [&](int) {
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 0);
}

TEST(SetUtilsTest, WhereGivesSetAndSelectKeepsEqualResults) {
    const std::set<int> s{1, 2, 3, 4};
    EXPECT_TRUE(any(s));
    // where on a set gives back a set.
    EXPECT_EQ(where(s, [](int x) { return x % 2 == 0; }), (std::set<int>{2, 4}));

    // select on a set gives a vector, so equal results such as the two "small" keep both places,
    // in the set's ascending order.
    const std::vector<std::string> mapped =
        select(s, [](int x) { return std::string(x < 3 ? "small" : "big"); });
    EXPECT_EQ(mapped, (std::vector<std::string>{"small", "small", "big", "big"}));
}

TEST(SetUtilsTest, AnyStopsAtFirstMatchInSetOrder) {
    // A set iterates in ascending order whatever the initializer's order, so 1 is tried before 2
    // and 3 is never reached.
    const std::set<int> s{3, 1, 2};
    std::vector<int> visited;
    EXPECT_TRUE(any(s, [&](int x) {
        visited.push_back(x);
        return x == 2;
    }));
    EXPECT_EQ(visited, (std::vector<int>{1, 2}));
}

// ---- texts ----------------------------------------------------------------------------------

struct SearchCase {
    std::string text;
    std::string target;
    // Expected results of containsString, startsWith and endsWith for this text and target.
    bool contains;
    bool starts;
    bool ends;
};

TEST(StringUtilsSearchTest, ContainsStartsAndEnds) {
    // startsWith and endsWith judge the first accepted match only. It starts when its location is
    // 0. It ends when its location plus the target's own length, in UTF-16 units, equals the
    // text's length.
    const SearchCase cases[] = {
        {"abc", "ab", true, true, false},
        {"abc", "bc", true, false, true},
        {"abc", "abc", true, true, true},
        {"abcabc", "abc", true, true, false},  // only the first occurrence counts
        {"xabc", "abc", true, false, true},
        {"a#b#", "#", true, false, false},
        {"ab#", "#", true, false, true},
        {"http://x/a?image_click", "image_click", true, false, true},
        {"abc", "abcd", false, false, false},
        {"abc", "ABC", false, false, false},  // case-sensitive
        // The empty argument is never found.
        {"abc", "", false, false, false},
        {"", "", false, false, false},
        {"", "a", false, false, false},
        // Locations count UTF-16 code units.
        {"Привет мир", "мир", true, false, true},
        {"мир мир", "мир", true, true, false},
        {"a😀", "😀", true, false, true},
        {"😀a😀", "😀", true, true, false},
        {"ёлка", "ёлк", true, true, false},
        // Canonically equivalent spellings match: precomposed é and e + U+0301.
        {"caf\u00e9", "cafe\u0301", true, true, false},  // location 0 + 5 units != 4
        {"cafe\u0301", "caf\u00e9", true, true, false},  // location 0 + 4 units != 5
        {"le cafe\u0301", "e\u0301", true, false, true},
        {"le caf\u00e9", "e\u0301", true, false, false},  // 6 + 2 != 7
        {"le caf\u00e9", "\u00e9", true, false, true},
        {"x\u00e9y", "e\u0301y", true, false, false},
        // Й and И + U+0306.
        {"\u0418\u0306\u0433\u0440\u0430", "\u0419", true, true, false},
        // Canonical order of combining marks does not matter.
        {"a\u0301\u0327", "a\u0327\u0301", true, true, true},
        // A match never cuts a combining sequence.
        {"e\u0301", "e", false, false, false},
        {"caf\u00e9", "e", false, false, false},
        {"e\u0301", "\u0301", false, false, false},
        {"e\u0301x", "e\u0301", true, true, false},
        // The first occurrence that does not cut a sequence counts.
        {"e\u0301e", "e", true, false, true},
        // ASCII targets in non-ASCII texts: the code points that decompose to ASCII match it,
        // and a mark after the last character still blocks the match.
        {"\u212A", "K", true, true, true},
        {"\u0416:\u037E)", ";)", true, false, true},
        {"\u0416\u1FEFx", "`x", true, false, true},
        {"\u0416 :)\u0301 :)", ":)", true, false, true},  // 3 + 2 + 1 + 2 + 2 = 10 units
        {"\u0416 :)\u0301", ":)", false, false, false},
        {"\u0416\xff:)", ":)", true, false, true},
    };
    for (const auto& c : cases) {
        // The three expectations of a row share one trace that names both strings.
        SCOPED_TRACE("text '" + c.text + "', target '" + c.target + "'");
        EXPECT_EQ(containsString(c.text, c.target), c.contains);
        EXPECT_EQ(startsWith(c.text, c.target), c.starts);
        EXPECT_EQ(endsWith(c.text, c.target), c.ends);
    }
}

TEST(StringUtilsTrimTest, TrimsWhitespaceAndNewlinesAtBothEnds) {
    // Only whitespace and newline characters are removed, and only at the ends. Inner whitespace,
    // format characters, other control characters and ill-formed bytes stay.
    const std::pair<std::string, std::string> cases[] = {
        {"\n  text \t", "text"},
        {"    ", ""},
        {"", ""},
        {"text", "text"},
        {" inner  space\tand\nbreak ", "inner  space\tand\nbreak"},
        {"\r\v\fx\r\n", "x"},
        {"\u2028line\u2029", "line"},        // line and paragraph separators
        {"\u0085next\u0085", "next"},        // next line
        {"\u00a0\u3000\u2003x\u202f", "x"},  // no-break, ideographic, em and narrow spaces
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero width space is a format character
        {"\ufeffx", "\ufeffx"},
        {" \xff ", "\xff"},  // ill-formed bytes stay as they are
        {"\x01x", "\x01x"},  // other control characters stay
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(stringByTrimming(text), expected) << text;
}

struct ReplaceCase {
    std::string text;
    std::string target;
    std::string replacement;
    std::string expected;
};

TEST(StringUtilsReplaceTest, ReplacesLeftToRightWithoutOverlap) {
    // Matching resumes after each replaced span. So "aaa" with "aa" replaces at 0 and resumes at
    // 2, where one "a" is left, giving "ba". An empty target or an empty text leaves the text as
    // it is.
    const ReplaceCase cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"aaaa", "aa", "a", "aa"},  // the replacement is not searched again
        {"ab", "ab", "abab", "abab"},
        {"a#b#", "#", "", "ab"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"", "a", "y", ""},
        {"ёлка и ёлка", "ёлка", "tree", "tree и tree"},
        {"😀a😀", "😀", ":)", ":)a:)"},
        // Canonically equivalent spellings are replaced; the rest of the text keeps its bytes.
        {"cafe\u0301 caf\u00e9", "\u00e9", "e", "cafe cafe"},
        {"cafe\u0301 caf\u00e9", "e\u0301", "E", "cafE cafE"},
        {"e\u0301 e", "e", "x", "e\u0301 x"},
        // Stretches of ASCII in a target, where a decomposition may supply their characters.
        {"<b>caf\u00e9</b>", "e\u0301</b>", "E", "<b>cafE"},
        {"\u2126 \u212Aelvin;", "\u03A9 Kelvin\u037E", "x", "x"},
        {"<p>ёж</p>", "<br/>ёж", "x", "<p>ёж</p>"},
        {"\xff"
         "a\xff",
         "a", "b",
         "\xff"
         "b\xff"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        replaceOccurrencesOfString(text, c.target, c.replacement);
        EXPECT_EQ(text, c.expected)
            << "'" << c.text << "' '" << c.target << "' -> '" << c.replacement << "'";
    }
}

TEST(StringUtilsReplaceTest, ArgumentsMayViewIntoTheText) {
    // Both arguments are views into the string being changed, so the result must be as if they
    // were separate strings: "ab" becomes "-" twice, giving "---".
    std::string text = "ab-ab";
    replaceOccurrencesOfString(text, std::string_view(text).substr(0, 2),
                               std::string_view(text).substr(2, 1));
    EXPECT_EQ(text, "---");

    std::string cyrillic = "ёж-ёж";
    // ё and ж take two UTF-8 bytes each, so bytes 0 to 3 are "ёж" and byte 4 is the hyphen.
    replaceOccurrencesOfString(cyrillic, std::string_view(cyrillic).substr(0, 4),
                               std::string_view(cyrillic).substr(4, 1));
    EXPECT_EQ(cyrillic, "---");
}

TEST(LastPathComponentTest, TakesWhatFollowsTheLastSlash) {
    struct PathCase {
        std::string_view text;
        std::string_view component;
    };
    // Trailing slashes are skipped before the last component is taken. A text of slashes only
    // gives "/", and the empty text gives itself.
    const PathCase cases[] = {
        {"https://host/images/a.png", "a.png"},
        {"https://host/poll/", "poll"},
        {"dir//", "dir"},
        {"name", "name"},
        {"/", "/"},
        {"///", "/"},
        {"", ""},
        {"https://host/a.js?v=1/2", "2"},  // the query is not set apart
    };
    for (const auto& pathCase : cases) {
        EXPECT_EQ(lastPathComponent(pathCase.text), pathCase.component) << pathCase.text;
    }
}

// ---- run loop -------------------------------------------------------------------------------

class PerformAfterRunLoopTest : public kalvani::testing::MainThreadFixture {};

TEST_F(PerformAfterRunLoopTest, RunsAfterTheCurrentTask) {
    std::vector<std::string> log;
    auto& executor = platform::MainExecutor::shared();
    // The closure is deferred from inside a posted task. Nothing runs before runUntilIdle, and the
    // deferred closure runs only after the rest of that task.
    executor.post([&] {
        performAfterRunLoop([&] { log.push_back("deferred"); });
        log.push_back("current task ends");
    });
    EXPECT_TRUE(log.empty());
    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"current task ends", "deferred"}));
}

TEST_F(PerformAfterRunLoopTest, RunsOnlyOnTheNextTurn) {
    int runs = 0;
    // Called outside any task, the closure still does not run at once, and one runUntilIdle runs
    // it exactly once.
    performAfterRunLoop([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    platform::MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(runs, 1);
}

}  // namespace

namespace kalvani::utils {
namespace {

TEST(CompareNumericTest, ComparesDigitRunsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Digit runs compare as numbers, so 10.0 is above 5.0 and 05.0 equals 5.0. A shorter prefix,
    // such as 5 against 5.0, is below, the empty text is lowest, and letters rank above digits.
    // Results are exactly -1, 0 or 1.
    const Case cases[] = {
        {"4.3", "5.0", -1}, {"5.0", "5.0", 0},   {"5.1", "5.0", 1},  {"6.0", "5.0", 1},
        {"10.0", "5.0", 1}, {"5.0.1", "5.0", 1}, {"05.0", "5.0", 0}, {"", "5.0", -1},
        {"5", "5.0", -1},   {"beta", "5.0", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareNumeric(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result.
        EXPECT_EQ(compareNumeric(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

}  // namespace
}  // namespace kalvani::utils
