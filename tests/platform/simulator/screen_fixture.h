/*
 * Shared setup for the simulator screen tests. ScreenFixture resets the application, the alerts
 * and the device, then shows a 320×480 key window that each test builds its screen under.
 * RowsSource fills a table with numbered rows and can mark one of them with a checkmark.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/device.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::simulator::testing {

// A phone-sized key window on a fresh application, with the main thread and a manual clock.
class ScreenFixture : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        ui::Application::shared().resetForTesting();
        ui::AlertView::resetForTesting();
        Device::resetForTesting();
        window_ = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
        window_->makeKeyAndVisible();
    }
    // Undoes SetUp in reverse order: the window goes first, then the shared state, then the base
    // fixture.
    void TearDown() override {
        window_.reset();
        ui::AlertView::resetForTesting();
        ui::Application::shared().resetForTesting();
        MainThreadFixture::TearDown();
    }

    std::shared_ptr<ui::Window> window_;
};

// A table of `rows` rows titled "Row 1", "Row 2"...
class RowsSource : public ui::TableViewDataSource {
  public:
    explicit RowsSource(int rows) : rows_(rows) {}
    // The section is ignored, so every section reports rows_ rows.
    int numberOfRowsInSection(ui::TableView&, int) override { return rows_; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override {
        // A queued "Row" cell is reused; a new one takes the same identifier so it can be queued
        // again.
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Row");
        // path.row counts from zero, so row 0 reads "Row 1".
        cell->textLabel()->setText("Row " + std::to_string(path.row + 1));
        // Set on every call, because a reused cell may still carry an earlier row's checkmark.
        cell->setAccessoryType(path.row == checkedRow ? ui::TableViewCellAccessoryType::Checkmark
                                                      : ui::TableViewCellAccessoryType::None);
        return cell;
    }

    // The row with a check mark (none by default).
    int checkedRow = -1;

  private:
    int rows_;
};

}  // namespace platform::simulator::testing
