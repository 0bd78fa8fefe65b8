/*
 * Tests the sections list shown in a popover: its seven rows with their texts and indentation, the
 * mapping from a row's text to a section number, and the checkmark and delegate call that follow a
 * selection. SetUp registers the tablet interface files, loads the controller from its nib, loads
 * its view and lays out the table, so cells can be fetched and measured. Row and section numbers
 * differ for two of the indented rows, so tests must not treat them as equal.
 */
#include "reader/tablet/sections_view_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "reader/tablet/tablet_interface.h"
#include "tests/support/core/app_fixture.h"

namespace kalvani {
namespace {

using platform::ui::IndexPath;
using platform::ui::TableViewCellAccessoryType;

// Records each section number the controller reports, in order.
class RecordingChoice : public SectionsViewControllerDelegate {
  public:
    void sectionsViewControllerDidSelectSection(int section) override { chosen.push_back(section); }
    std::vector<int> chosen;
};

class SectionsViewControllerTest : public testing::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Runs before fromNib so that the controller can be loaded from the registered files.
        registerTabletInterfaceFiles();
        list_ = SectionsViewController::fromNib();
        list_->setDelegate(choice_);
        list_->view();
        // Laying out the table gives the cells' content views the frames the first test measures.
        list_->tableView()->layoutIfNeeded();
    }

    std::shared_ptr<platform::ui::TableViewCell> cell(int row) {
        return list_->tableView()->cellForRowAtIndexPath(IndexPath{0, row});
    }
    // Scans all seven rows, so more than one checkmark would show up as several entries.
    std::vector<int> checked() {
        std::vector<int> rows;
        for (int row = 0; row < 7; ++row) {
            if (cell(row)->accessoryType() == TableViewCellAccessoryType::Checkmark)
                rows.push_back(row);
        }
        return rows;
    }

    std::shared_ptr<SectionsViewController> list_;
    std::shared_ptr<RecordingChoice> choice_ = std::make_shared<RecordingChoice>();
};

TEST_F(SectionsViewControllerTest, SevenRowsWithTheFirstLevelIndented) {
    // Top-level rows have content views at x 20; the three rows whose text starts with five
    // spaces, and the last row, sit at 0.
    const std::vector<std::pair<std::string, float>> rows = {
        {"Все новости", 20}, {"Главные новости", 20}, {"     Mac", 0}, {"     iOS", 0},
        {"     Cydia", 0},   {"Избранное", 20},       {"Live!", 0},
    };
    ASSERT_EQ(list_->tableView()->numberOfRowsInSection(0), 7);
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(cell(row)->textLabel()->text(), rows[static_cast<std::size_t>(row)].first);
        EXPECT_EQ(cell(row)->contentView()->frame().minX(),
                  rows[static_cast<std::size_t>(row)].second)
            << row;
    }
    // The popover takes the view's width and a height of 374.
    EXPECT_EQ(list_->contentSizeForViewInPopover(),
              (platform::graphics::Size{list_->view()->frame().width(), 374}));
}

TEST_F(SectionsViewControllerTest, RowTextsNameTheirSections) {
    // Matching is exact, so an indented text without its leading spaces gives -1; row 2 maps to
    // section 3 and row 3 to section 2.
    const std::vector<std::pair<std::string, int>> cases = {
        {"Главные новости", 1}, {"Все новости", 0}, {"     Cydia", 4}, {"     iOS", 2},
        {"     Mac", 3},        {"Избранное", 5},   {"Live!", 6},      {"Mac", -1},
    };
    for (const auto& [text, section] : cases)
        EXPECT_EQ(SectionsViewController::sectionFromString(text), section) << text;
}

TEST_F(SectionsViewControllerTest, TheCheckMarkFollowsTheSectionAndTheTap) {
    // Before any selection only row 0 carries the checkmark.
    EXPECT_EQ(checked(), std::vector<int>{0});
    list_->setSelectedSection(3);  // Mac: the third row
    EXPECT_EQ(checked(), std::vector<int>{2});

    // Row 4 is section 4; the checkmark moves there from row 2 and the delegate receives 4.
    list_->didSelectRowAtIndexPath(*list_->tableView(), IndexPath{0, 4});
    EXPECT_EQ(checked(), std::vector<int>{4});
    EXPECT_EQ(choice_->chosen, std::vector<int>{4});
    // Every tap reaches the delegate, so the recorded sections accumulate in tap order.
    list_->didSelectRowAtIndexPath(*list_->tableView(), IndexPath{0, 6});
    EXPECT_EQ(choice_->chosen, (std::vector<int>{4, 6}));
}

}  // namespace
}  // namespace kalvani
