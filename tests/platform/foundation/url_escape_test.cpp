/*
 * Tests escapeUrlParameter, unescapeUrl and formUrlEncode. Escaping keeps letters, digits and
 * -_.!~*'() and turns every other byte, UTF-8 bytes included, into %XX with upper-case hex.
 * Unescaping reads %XX in either case and leaves any escape that is not well formed as it is.
 * formUrlEncode escapes each name and value and joins the pairs as name=value with &, in the order
 * given.
 */
#include "platform/foundation/url_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::escapeUrlParameter;
using platform::formUrlEncode;
using platform::unescapeUrl;

struct EscapeCase {
    std::string text;
    std::string escaped;
};

TEST(UrlEscapeTest, EscapesEverythingButUnreserved) {
    const EscapeCase cases[] = {
        {"", ""},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {";/?:@&=+$,", "%3B%2F%3F%3A%40%26%3D%2B%24%2C"},
        {"a b", "a%20b"},
        {"100%", "100%25"},
        {"%D0", "%25D0"},
        {"\"<>#{}|\\^[]`", "%22%3C%3E%23%7B%7D%7C%5C%5E%5B%5D%60"},
        {"\t\n", "%09%0A"},
        {"Привет", "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82"},
        {"ё😀", "%D1%91%F0%9F%98%80"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeUrlParameter(c.text), c.escaped) << c.text;
}

TEST(UrlEscapeTest, UnescapeReversesEscapeAndLeavesMalformedEscapes) {
    const std::string samples[] = {
        "", "a b", ";/?:@&=+$,", "100%", "Привет, мир! 😀", "x=1&y=2", std::string("\0\xff", 2)};
    // Round trips must hold for every sample, including a NUL and a 0xff byte.
    for (const auto& s : samples) EXPECT_EQ(unescapeUrl(escapeUrlParameter(s)), s) << s;

    // In "%%41" the first % has no two hex digits after it and stays, then %41 decodes, which
    // gives "%A".
    const EscapeCase cases[] = {
        {"%d0%9f", "\xd0\x9f"},  // lower-case hex digits are read too
        {"a+b", "a+b"},          // "+" is not a space here
        {"%", "%"},
        {"%4", "%4"},
        {"%zz1", "%zz1"},
        {"50%-off", "50%-off"},
        {"%%41", "%A"},
    };
    for (const auto& c : cases) EXPECT_EQ(unescapeUrl(c.text), c.escaped) << c.text;
}

TEST(UrlEscapeTest, FormUrlEncodeKeepsOrderAndEscapesNamesAndValues) {
    EXPECT_EQ(formUrlEncode({}), "");
    EXPECT_EQ(formUrlEncode({{"z", "1"}, {"a", "2"}, {"m", ""}}), "z=1&a=2&m=");
    EXPECT_EQ(
        formUrlEncode({{"user name", "a&b=c"}, {"текст", "да нет"}}),
        "user%20name=a%26b%3Dc&%D1%82%D0%B5%D0%BA%D1%81%D1%82=%D0%B4%D0%B0%20%D0%BD%D0%B5%D1%82");
    // Empty names and values still give one "=" per pair.
    EXPECT_EQ(formUrlEncode({{"", ""}, {"", ""}}), "=&=");
}

}  // namespace
