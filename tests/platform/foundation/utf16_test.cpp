/*
 * Round-trips strings between UTF-8 and UTF-16, and checks the UTF-16 length count, UTF-8 validity
 * checking, repair of ill-formed UTF-8 and root-locale case mapping. Each test feeds fixed inputs
 * and compares them to expected outputs. The repair test also checks that the UTF-16 conversion
 * replaces bad bytes exactly as the repair does, so both paths agree on how many replacement
 * characters a bad sequence becomes.
 */
#include "platform/foundation/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;

TEST(Utf16Test, ConvertsBothWays) {
    // The last sample is built with an explicit length because of its embedded NUL; a plain
    // literal would stop at the zero byte and the test would never see it.
    const std::string samples[] = {"", "abc", "Привет", "日本語", "a😀b", std::string("x\0y", 3)};
    for (const auto& s : samples) {
        EXPECT_EQ(toUtf8(toUtf16(s)), s) << s;
        EXPECT_EQ(utf16Length(s), toUtf16(s).size()) << s;
    }
    EXPECT_EQ(toUtf16("a😀b"), (std::u16string{u'a', 0xD83D, 0xDE00, u'b'}));
    // The six Cyrillic letters and the space take one unit each, and the emoji takes a surrogate
    // pair: 6 + 1 + 2 = 9.
    EXPECT_EQ(utf16Length("Привет 😀"), 9u);
}

TEST(Utf16Test, IllFormedInputBecomesReplacementCharacter) {
    // The literal is split so that "b" is not read as part of the hex escape, since a hex escape
    // takes every hex digit that follows it.
    EXPECT_EQ(toUtf16("a\xff"
                      "b"),
              u"a\uFFFDb");
    EXPECT_EQ(toUtf16("\xd0"), u"\uFFFD");  // cut sequence at the end
    // One unit each for "a", the replacement character and "b".
    EXPECT_EQ(utf16Length("a\xff"
                          "b"),
              3u);
    // A lone surrogate in UTF-16.
    EXPECT_EQ(toUtf8(std::u16string{u'a', 0xD800, u'b'}),
              "a\xEF\xBF\xBD"
              "b");
}

struct ValidityCase {
    std::string bytes;
    bool valid;
    const char* what;
};

TEST(Utf16Test, RecognisesWellFormedUtf8) {
    const ValidityCase cases[] = {
        {"", true, "empty"},
        {"plain ascii", true, "ascii"},
        {"ёлка 😀", true, "two, three and four bytes"},
        {std::string("a\0b", 3), true, "NUL is a character"},
        {"\xc0\x80", false, "overlong NUL"},
        {"\xe0\x80\xaf", false, "overlong slash"},
        {"\xed\xa0\x80", false, "encoded surrogate"},
        {"\xf4\x90\x80\x80", false, "above U+10FFFF"},
        {"\xe2\x82", false, "cut sequence"},
        {"\x80", false, "lone continuation byte"},
        {"\xff", false, "never a UTF-8 byte"},
        {"Привет\xd0", false, "cut at the end"},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.what;
}

// One U+FFFD for each maximal subpart: the longest start of a well-formed sequence, else one
// byte.
TEST(Utf16Test, EachIllFormedSequenceBecomesOneReplacementPerMaximalSubpart) {
    // For "\xd0\xd0\x9f", the first lead byte is cut off by the next lead byte and yields one
    // replacement, while the two bytes after it still form a whole letter.
    const struct {
        std::string bytes;
        std::string wellFormed;
        const char* what;
    } cases[] = {
        {"", "", "empty"},
        {"Привет, ёлка 😀 日本", "Привет, ёлка 😀 日本", "two, three and four bytes"},
        {std::string("a\0b", 3), std::string("a\0b", 3), "NUL is a character"},
        {"a\xc0\xaf"
         "b",
         "a��b", "overlong slash: neither byte starts anything"},
        {"\xe0\x80\xaf", "���", "overlong three-byte form"},
        {"\xed\xa0\x80", "���", "encoded surrogate"},
        {"\xf4\x90\x80\x80", "����", "above U+10FFFF"},
        {"\xf8\x88\x80\x80\x80", "�����", "five-byte form"},
        {"\xe2\x82 \xe2\x82", "� �", "cut three-byte sequence, inside and at the end"},
        {"\xf0\x9f\x98"
         "a",
         "�a", "cut four-byte sequence"},
        {"\x80\xbf", "��", "lone continuation bytes"},
        {"\xff\xfe", "��", "never UTF-8 bytes"},
        {"\xcf\xf0\xe8\xe2\xe5\xf2 \xd0", "������ �", "windows-1251 text, then a cut letter"},
        {"\xd0\xd0\x9f", "�П", "a cut letter before a whole one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string repaired = toWellFormedUtf8(c.bytes);
        EXPECT_EQ(repaired, c.wellFormed);
        // The repaired output must itself pass the validity check, so repair never leaves
        // ill-formed bytes behind.
        EXPECT_TRUE(isValidUtf8(repaired));
        // The UTF-16 conversion reads ill-formed bytes the same way.
        EXPECT_EQ(toUtf16(c.bytes), toUtf16(repaired));
    }
}

struct CaseMappingCase {
    std::string text;
    std::string lower;
    std::string upper;
};

TEST(Utf16Test, FullUnicodeCaseMapping) {
    // One letter may map to several, and a sigma's lowercase form depends on whether it ends the
    // word, so results are compared as whole strings.
    const CaseMappingCase cases[] = {
        {"Hello", "hello", "HELLO"},
        {"ПРИВЕТ Ёлка", "привет ёлка", "ПРИВЕТ ЁЛКА"},
        {"straße", "straße", "STRASSE"},  // one letter becomes two
        {"ΟΔΟΣ", "οδο\xCF\x82", "ΟΔΟΣ"},  // final sigma by context
        {"I", "i", "I"},                  // root locale: no Turkish dotless i
        {"😀", "😀", "😀"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toLower(c.text), c.lower) << c.text;
        EXPECT_EQ(toUpper(c.text), c.upper) << c.text;
    }
}

}  // namespace
