#include "platform/foundation/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

TEST(Md5Test, HashesEmbeddedNulBytes) {
    const std::string withNul("a\0b", 3);
    EXPECT_NE(platform::md5Hex(withNul), platform::md5Hex("a"));
    EXPECT_EQ(platform::md5Hex(withNul).size(), 32u);
}

}  // namespace
