/*
 * Checks platform::md5Hex in three ways: against fixed input and digest pairs, against runs of 'a'
 * whose lengths sit on either side of the padding limits of the 64-byte block, and against text
 * that holds a NUL byte. Each result is compared as 32 characters of lower-case hex.
 */
#include "platform/foundation/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// One input and the lower-case hex digest that md5Hex must return for it.
struct Md5Case {
    std::string input;
    std::string digest;
};

TEST(Md5Test, KnownVectors) {
    const Md5Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"http://example.com/news/12345.html?page=2&x=%D0%B0", "43371e41e046455acc66166d6614039d"},
        {"Привет, мир", "464899b4b50fc966ad2753ca039e7378"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::md5Hex(c.input), c.digest) << c.input;
}

// The padding takes one block or two, by how much of the last block the text fills.
TEST(Md5Test, LengthsAroundTheBlockEdges) {
    // Padding adds one 0x80 byte and an 8-byte length. So 55 bytes fill the last block exactly (55
    // + 1 + 8 = 64), while 56 gives 65 and needs a second block. The lengths 119 and 120 repeat
    // the same edge one block later, and 1000000 covers many blocks.
    const std::pair<std::size_t, std::string> cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},  {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {120, "5f61c0ccad4cac44c75ff505e1f1e537"}, {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& [length, digest] : cases)
        EXPECT_EQ(platform::md5Hex(std::string(length, 'a')), digest) << length;
}

TEST(Md5Test, HashesEmbeddedNulBytes) {
    // The (pointer, size) constructor keeps the NUL as a real byte; a plain literal would stop at
    // it and hash only "a".
    const std::string withNul("a\0b", 3);
    EXPECT_NE(platform::md5Hex(withNul), platform::md5Hex("a"));
    EXPECT_EQ(platform::md5Hex(withNul).size(), 32u);
}

}  // namespace
