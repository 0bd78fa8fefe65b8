/*
 * Checks that each AnswerLimits getter takes its limit from a main-bundle info setting and falls
 * back to a default when that setting cannot be read as a positive whole number. The cases table
 * pairs each setting key with its getter and default. For each case the loop checks the default,
 * then a valid override, then a run of malformed values. The poll script time limit is a
 * fractional number of seconds that is checked the same way.
 */
#include "core/answer_limits.h"

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"

namespace kalvani {
namespace {

class AnswerLimitsTest : public ::testing::Test {
  protected:
    // Overrides live on the main bundle, which outlives each test, so they are cleared after every
    // test.
    void TearDown() override { platform::Bundle::main().clearInfoOverrides(); }
};

TEST_F(AnswerLimitsTest, SettingsGiveTheLimitsAndBadValuesTheDefaults) {
    // 1u << 20 is 1048576, so the forum fallback kMiB / 4 is 262144 bytes and the image fallback
    // 32 * kMiB is 33554432.
    constexpr std::uint64_t kMiB = 1u << 20;
    const struct {
        const char* key;
        // A std::function lets the plain getters and the articleImages lambda share one field; the
        // lambda brings its result to std::uint64_t.
        std::function<std::uint64_t()> limit;
        std::uint64_t fallback;
    } cases[] = {
        {"maxNewsAnswerBytes", AnswerLimits::newsAnswerBytes, 4 * kMiB},
        {"maxCommentAnswerBytes", AnswerLimits::commentAnswerBytes, 4 * kMiB},
        {"maxForumAnswerBytes", AnswerLimits::forumAnswerBytes, kMiB / 4},
        {"maxLiveAnswerBytes", AnswerLimits::liveAnswerBytes, 4 * kMiB},
        {"maxPollScriptBytes", AnswerLimits::pollScriptBytes, kMiB},
        {"maxImageBytes", AnswerLimits::imageBytes, 32 * kMiB},
        {"maxArticleImages", [] { return std::uint64_t{AnswerLimits::articleImages()}; }, 500},
    };
    auto& bundle = platform::Bundle::main();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.limit(), c.fallback);  // resources/info.json holds the defaults
        bundle.setInfoValue(c.key, "12345");
        EXPECT_EQ(c.limit(), 12345u);
        // Each bad value replaces the valid 12345, so returning the fallback shows the value was
        // rejected rather than the earlier one kept; "12k" must not be read as 12, and "0" and
        // "-1" are refused like text.
        for (const char* bad : {"", "0", "-1", "lots", "12k", "nan", "inf"}) {
            bundle.setInfoValue(c.key, bad);
            EXPECT_EQ(c.limit(), c.fallback) << bad;
        }
    }

    EXPECT_DOUBLE_EQ(AnswerLimits::pollScriptsSeconds(), 20);
    bundle.setInfoValue("pollScriptsTimeLimit", "2.5");
    EXPECT_DOUBLE_EQ(AnswerLimits::pollScriptsSeconds(), 2.5);
    // A negative time limit gives the 20-second default, while "2.5" above keeps its fraction.
    bundle.setInfoValue("pollScriptsTimeLimit", "-3");
    EXPECT_DOUBLE_EQ(AnswerLimits::pollScriptsSeconds(), 20);
}

}  // namespace
}  // namespace kalvani
