/*
 * Checks that shareText hands the text to a new sharer of the given class, seen here through the
 * copy-link sharer writing it to the general pasteboard, and that a null class does nothing.
 */
#include "widgets/sharer_utils.h"

#include <gtest/gtest.h>

#include "platform/services/pasteboard.h"
#include "tests/support/main_pump.h"
#include "tests/support/temp_container.h"

namespace kalvani::utils {
namespace {

class SharerUtilsTest : public testing::MainThreadFixture {
  protected:
    testing::TempContainer container;
};

TEST_F(SharerUtilsTest, ATextShareReachesANewSharerOfTheClass) {
    shareText(platform::services::Sharer::classOf<platform::services::CopyLinkSharer>(), "a text",
              "a title");
    EXPECT_EQ(platform::services::Pasteboard::general().string(), "a text");
    shareText(nullptr, "other", "title");  // no class: nothing
    EXPECT_EQ(platform::services::Pasteboard::general().string(), "a text");
}

}  // namespace
}  // namespace kalvani::utils
