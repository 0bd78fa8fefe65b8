/*
 * Checks parseJson, which returns an empty optional instead of throwing for anything that is not
 * strict JSON. Integers keep full 64-bit precision, strings decode UTF-8 and escapes, and an
 * optional bound limits the number of values, members and levels read. The bound counts structure,
 * not bytes, and a deeply nested balanced document still parses.
 */
#include "platform/foundation/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using platform::parseJson;

TEST(JsonTest, KeepsSixtyFourBitIntegersExact) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the parse must keep
    // integers as integers. The other values are the int64 and uint64 extremes.
    const auto value = parseJson(
        R"({"above53": 9007199254740993, "max": 9223372036854775807, "min": -9223372036854775808,)"
        R"( "umax": 18446744073709551615, "small": 42, "real": 1.5})");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["above53"].get<int64_t>(), 9007199254740993LL);
    EXPECT_EQ((*value)["max"].get<int64_t>(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ((*value)["min"].get<int64_t>(), std::numeric_limits<int64_t>::min());
    // This value exceeds int64, so it must be held as an unsigned integer to stay exact.
    EXPECT_TRUE((*value)["umax"].is_number_unsigned());
    EXPECT_EQ((*value)["umax"].get<uint64_t>(), std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE((*value)["small"].is_number_integer());
    EXPECT_TRUE((*value)["real"].is_number_float());
}

TEST(JsonTest, ReadsUtf8AndEscapes) {
    const auto value = parseJson(R"({"t":"Привет \u0436 \ud83d\ude00","a":[1,true,null]})");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["t"].get<std::string>(), "Привет ж 😀");
    EXPECT_EQ((*value)["a"].size(), 3u);

    // An escaped NUL is a character like any other.
    const auto withNul = parseJson(R"(["x\u0000y"])");
    ASSERT_TRUE(withNul);
    // The expected string is built with an explicit length, because a plain literal would end at
    // the NUL.
    EXPECT_EQ((*withNul)[0].get<std::string>(), std::string("x\0y", 3));
}

struct BadCase {
    std::string bytes;
    const char* what;
};

TEST(JsonTest, NotJsonIsNothing) {
    // The parser is strict: single quotes, trailing commas, comments, text or a NUL byte after the
    // value, bad or cut UTF-8, and surrogates, whether encoded directly or as a lone escape, are
    // all refused.
    const BadCase cases[] = {
        {"", "empty body"},
        {"   \n", "only spaces"},
        {"<html><body>502 Bad Gateway</body></html>", "HTML error page"},
        {R"({"posts":[{"post_id":1,"title":"a)", "truncated body"},
        {R"({"posts":[)", "truncated array"},
        {"{} trailing", "text after the value"},
        {"{'a':1}", "single quotes"},
        {"{\"a\":\"\xff\xfe\"}", "ill-formed UTF-8 in a string"},
        {"{\"a\":\"\xd0\"}", "cut UTF-8 sequence in a string"},
        {"{\"a\":\"\xed\xa0\x80\"}", "encoded surrogate in a string"},
        {R"({"a":"\ud800"})", "lone surrogate escape"},
        {std::string("{\"a\":1}\0", 8), "NUL after the value"},
        {"[1,2,]", "trailing comma"},
        {"{\"a\":1 /* note */}", "comment"},
    };
    for (const auto& c : cases) {
        std::optional<platform::Json> value;
        // Failure must show up only as an empty result. A throw here would fail the test for that
        // case.
        EXPECT_NO_THROW(value = parseJson(c.bytes)) << c.what;
        EXPECT_FALSE(value) << c.what;
    }
}

// Each value, member and level costs tens of bytes however short its text: the bound keeps a
// document of many tiny values from taking many times its size.
TEST(JsonTest, TheValueBoundCountsValuesMembersAndLevels) {
    // Counting rule from the cases: each value counts once, and each object member counts once
    // more, so the object case totals 7. Empty containers count only as values, so each nesting
    // level of [[[[]]]] is one value.
    const struct {
        std::string bytes;
        size_t fewestValues;  // the smallest bound that reads it
    } cases[] = {
        {"7", 1},
        {"[]", 1},
        {"[1,2,3]", 4},
        {R"({"a":1,"b":[true,null]})", 7},  // the object, two members, 1, the list, its two
        {"[[[[]]]]", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_TRUE(parseJson(c.bytes, c.fewestValues));
        // One below the smallest bound fails, so the bound is inclusive.
        EXPECT_FALSE(parseJson(c.bytes, c.fewestValues - 1));
        // A sufficient bound must not change what is parsed.
        EXPECT_EQ(parseJson(c.bytes, c.fewestValues), parseJson(c.bytes));
    }
    std::string many = "[";
    for (int i = 0; i < 100000; ++i) many += "{},";
    many += "{}]";
    // The list holds 100,001 empty objects, so by the rule above it counts 100,002 values. 65,536
    // is too few, and 200,002 is more than enough.
    EXPECT_FALSE(parseJson(many, 65536));
    EXPECT_TRUE(parseJson(many, 200002));
    // A bound does not turn truncated input into a result.
    EXPECT_FALSE(parseJson("[1,2", 100));  // not JSON stays nothing
}

TEST(JsonTest, DeepNestingDoesNotCrash) {
    const std::string open(20000, '[');
    // 20,000 unclosed brackets are not JSON and give nothing. Closing them makes a valid document
    // that the default bound accepts.
    EXPECT_FALSE(parseJson(open));
    const auto nested = parseJson(open + std::string(20000, ']'));
    EXPECT_TRUE(nested);
}

}  // namespace
