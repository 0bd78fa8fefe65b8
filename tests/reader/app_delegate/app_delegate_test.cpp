#include "reader/app_delegate/app_delegate.h"

#include <gtest/gtest.h>

#include "core/local_model.h"
#include "core/synchronizer.h"
#include "platform/ui/tab_bar_controller.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

class AppDelegateTest : public testing::ScreenFixture {};

TEST_F(AppDelegateTest, PhoneStartsIntoFourTabsWithTheServicesOfTheApplication) {
    launch();
    auto tabs =
        std::dynamic_pointer_cast<platform::ui::TabBarController>(window().rootViewController());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->viewControllers().size(), 4u);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(LocalModel::shared(), appDelegate()->localModel());
    EXPECT_TRUE(Synchronizer::shared());
    EXPECT_EQ(appDelegate()->navigationController(), tabs->viewControllers()[0]);
    EXPECT_NE(screenText().find("[1] Главное (selected)   [2] Новости   [3] Избранное   [4] Live"),
              std::string::npos)
        << screenText();
}

}  // namespace
}  // namespace kalvani
