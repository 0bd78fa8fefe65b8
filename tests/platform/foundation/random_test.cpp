/*
 * Checks platform::random32 under seedRandom. Equal seeds repeat the sequence, a seed that differs
 * only above bit 31 changes it, and 256 draws reach the top bit and are almost all distinct.
 */
#include "platform/foundation/random.h"

#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<uint32_t> draw(int count) {
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(platform::random32());
    return values;
}

TEST(Random, SameSeedRepeatsTheSequenceAndOtherSeedsDiffer) {
    platform::seedRandom(42);
    const auto first = draw(16);
    platform::seedRandom(42);
    EXPECT_EQ(draw(16), first);
    // Seeds differing only in their high half give different sequences.
    platform::seedRandom(42 + (uint64_t{1} << 32));
    EXPECT_NE(draw(16), first);
}

TEST(Random, UsesTheFullThirtyTwoBits) {
    platform::seedRandom(7);
    bool highBitSet = false;
    std::set<uint32_t> distinct;
    for (uint32_t v : draw(256)) {
        highBitSet = highBitSet || (v & 0x8000'0000u) != 0;
        distinct.insert(v);
    }
    EXPECT_TRUE(highBitSet);
    // More than 250 distinct values out of 256 leaves room for a few chance repeats.
    EXPECT_GT(distinct.size(), 250u);
}

}  // namespace
