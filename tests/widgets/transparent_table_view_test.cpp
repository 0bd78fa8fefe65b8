/*
 * Loads a TransparentTableView from a registered interface file that gives it a background view, a
 * white colour and opacity, then checks that waking from the file clears all three while the
 * grouped style stays.
 */
#include "widgets/transparent_table_view.h"

#include <gtest/gtest.h>

#include "platform/ui/interface_file_registry.h"
#include "tests/support/main_pump.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::InterfaceFileRegistry;
using platform::ui::InterfaceLoadContext;
using platform::ui::TableViewStyle;
using platform::ui::View;

class TransparentTableViewTest : public kalvani::testing::MainThreadFixture {};

TEST_F(TransparentTableViewTest, WakingDropsTheBackground) {
    InterfaceFileRegistry::shared().registerFile(
        "TransparentTableView", [](InterfaceLoadContext& context) {
            auto table = context.makeTopLevel<TransparentTableView>(Rect(0, 0, 320, 400),
                                                                    TableViewStyle::Grouped);
            table->setBackgroundView(std::make_shared<View>());
            table->setBackgroundColor(Color::white());
            table->setOpaque(true);
        });
    auto table = utils::fromNib<TransparentTableView>();
    // Unregistered right after loading and before any assertion, so a failing ASSERT cannot leave
    // the file registered for later tests.
    InterfaceFileRegistry::shared().unregisterFile("TransparentTableView");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->backgroundView(), nullptr);
    EXPECT_EQ(table->backgroundColor(), Color::clear());
    EXPECT_FALSE(table->isOpaque());
    // The style given at creation survives the changes made on waking.
    EXPECT_EQ(table->style(), TableViewStyle::Grouped);
}

}  // namespace
}  // namespace kalvani
