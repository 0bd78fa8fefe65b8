/*
 * Tests TableModel, which turns a flat list of items into table sections and rows and serves as
 * both data source and delegate of a grouped TableView. A string item starts a new titled section,
 * and each row item joins the current section. Switch and button rows carry a weak target and an
 * action: the action is skipped once a given target has gone, while a row with no target always
 * runs it. Screen builds the list with an optional dependent row, and the fixture compiles the
 * list with that row before each test.
 */
#include "platform/ui/table_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/exception.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

// A settings-like screen: switch actions read the switch, button actions count taps.
class Screen : public std::enable_shared_from_this<Screen> {
  public:
    // Records the switch's state as the action receives it, which is after the tap has flipped it.
    void imagesChanged(Switch& sender) { switches.push_back(sender.isOn()); }
    void clear() { ++clears; }

    std::vector<TableModelItem> items(bool withWifiRow) {
        // The rows are given the screen as their target, so the screen must already be owned by a
        // shared_ptr, as it is in the fixture.
        auto self = shared_from_this();
        std::vector<TableModelItem> list{
            std::string("Изображения"),
            TableModelRow::switchRow(0, "Загружать", imagesOn, self, &Screen::imagesChanged),
        };
        // This optional second switch row is the one the insert and delete test removes and
        // restores at index 1 of the first section.
        if (withWifiRow)
            list.emplace_back(TableModelRow::switchRow(0, "Только по Wi-Fi", false, self,
                                                       &Screen::imagesChanged));
        list.emplace_back(TableModelRow::buttonRow(0, "Очистить", self, &Screen::clear));
        list.emplace_back(std::string("Информация"));
        list.emplace_back(TableModelRow::buttonRow(0, "О программе", self, &Screen::clear));
        return list;
    }

    bool imagesOn = true;
    std::vector<bool> switches;
    int clears = 0;
};

class TableModelTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        table = std::make_shared<TableView>(Rect(0, 0, 320, 480), TableViewStyle::Grouped);
        window->addSubview(table);
        // With the optional row, section 0 holds the two switches and the clear button, and
        // section 1 holds one button.
        model = TableModel::sectionedModel(screen->items(true));
        table->setDataSource(model);
        table->setDelegate(model);
        table->layoutIfNeeded();
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
    // Member initialisers run before SetUp, which already calls items() on the screen.
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<TableModel> model;
};

TEST_F(TableModelTest, SectionsFromTheList) {
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(model->sectionTitle(0), "Изображения");
    EXPECT_EQ(model->sectionTitle(1), "Информация");
    EXPECT_EQ(model->rowAtIndexPath(IndexPath{0, 2})->text, "Очистить");
    EXPECT_EQ(model->rowAtIndexPath(IndexPath{1, 0})->kind, TableModelRow::Kind::Button);
    // A row past the end of an existing section gives nullptr, but asking for a cell in a section
    // that does not exist throws Exception.
    EXPECT_EQ(model->rowAtIndexPath(IndexPath{1, 1}), nullptr);
    EXPECT_THROW(model->cellForRowAtIndexPath(*table, IndexPath{2, 0}), Exception);

    // Rows before any title make a section without one.
    auto untitled = TableModel::sectionedModel(
        {TableModelRow::textRow("a"), std::string("B"), TableModelRow::textRow("b")});
    // For row a, then title B, then row b, the leading row forms an untitled section 0, and B's
    // section is 1.
    EXPECT_EQ(untitled->sectionCount(), 2);
    EXPECT_EQ(untitled->sectionTitle(0), std::nullopt);
}

TEST_F(TableModelTest, ASwitchRowRunsItsActionWithTheSwitch) {
    auto cell = std::dynamic_pointer_cast<TableModelSwitchCell>(
        table->cellForRowAtIndexPath(IndexPath{0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "Загружать");
    EXPECT_TRUE(cell->switchView()->isOn());
    // Switch cells do not highlight when touched and use the switch as their accessory view.
    EXPECT_EQ(cell->selectionStyle(), TableViewCellSelectionStyle::None);
    EXPECT_EQ(cell->accessoryView(), cell->switchView());

    TouchDriver driver(window);
    driver.tap(*cell->switchView());
    // imagesOn started true, so one tap reports false to the screen and also writes false back
    // into the row's value.
    EXPECT_EQ(screen->switches, (std::vector<bool>{false}));
    EXPECT_FALSE(model->rowAtIndexPath(IndexPath{0, 0})->value);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);  // the switch kept the tap
}

TEST_F(TableModelTest, AButtonRowRunsOnTapAndIsDeselected) {
    TouchDriver driver(window);
    // A tap on a button row runs its action once and leaves no row selected.
    driver.tap(*table->cellForRowAtIndexPath(IndexPath{0, 2}));
    EXPECT_EQ(screen->clears, 1);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

    // The cell that the data source gives can run the tap itself.
    auto cell = std::dynamic_pointer_cast<TableModelButtonCell>(
        model->cellForRowAtIndexPath(*table, IndexPath{1, 0}));
    ASSERT_NE(cell, nullptr);
    // performTap runs the same action without a touch, here for the button row in the second
    // section.
    cell->performTap();
    EXPECT_EQ(screen->clears, 2);

    // A switch row tapped outside its switch does nothing.
    driver.tap(Point{20, table->rectForRowAtIndexPath(IndexPath{0, 0}).midY()});
    EXPECT_TRUE(screen->switches.empty());
}

TEST_F(TableModelTest, ActionsRunOnlyWhileTheTargetLives) {
    int runs = 0;
    auto target = std::make_shared<int>(0);
    // row has a live target, while untargeted has an empty weak_ptr and runs every time.
    auto row = TableModelRow::buttonRow(0, "x", target, [&] { ++runs; });
    auto untargeted = TableModelRow::buttonRow(0, "y", std::weak_ptr<void>(), [&] { ++runs; });
    row.runButtonAction();
    untargeted.runButtonAction();
    EXPECT_EQ(runs, 2);
    target.reset();
    row.runButtonAction();
    untargeted.runButtonAction();
    // After the target is released only the untargeted row runs, so the count goes from 2 to 3.
    EXPECT_EQ(runs, 3);

    // A row built from a member function of a screen that has gone does nothing.
    auto cell = std::dynamic_pointer_cast<TableModelButtonCell>(
        table->cellForRowAtIndexPath(IndexPath{0, 2}));
    ASSERT_NE(cell, nullptr);
    screen.reset();
    // The screen has been released, so this tap must do nothing rather than call into the
    // destroyed screen.
    cell->performTap();
}

TEST_F(TableModelTest, RecompiledRowsMatchAnInsertOrDelete) {
    // The dependent row goes: recompile, then delete the row at index 1 with a fade.
    model->compileSectionedList(screen->items(false));
    // Index 1 is where the optional row sat, so after the delete the clear button moves up to it.
    table->deleteRowsAtIndexPaths({IndexPath{0, 1}}, TableViewRowAnimation::Fade);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 1})->textLabel()->text(), "Очистить");
    EXPECT_EQ(table->dataSource(), model);

    // And comes back.
    model->compileSectionedList(screen->items(true));
    // Inserting at the same index brings the optional switch row back at index 1.
    table->insertRowsAtIndexPaths({IndexPath{0, 1}}, TableViewRowAnimation::Fade);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 1})->textLabel()->text(),
              "Только по Wi-Fi");

    // A switch cell kept across the recompile still reaches the screen.
    auto cell = std::dynamic_pointer_cast<TableModelSwitchCell>(
        table->cellForRowAtIndexPath(IndexPath{0, 0}));
    TouchDriver driver(window);
    driver.tap(*cell->switchView());
    // imagesOn is still true and switches is still empty, so this single tap records just false.
    EXPECT_EQ(screen->switches, (std::vector<bool>{false}));
}

TEST_F(TableModelTest, AListModelAsksItsFactoryForCells) {
    struct Factory : TableModelCellFactory {
        std::shared_ptr<TableViewCell> tableModelCellForRow(TableModel&, TableView& table,
                                                            const IndexPath&,
                                                            const TableModelRow& row) override {
            // Reuses a queued cell with the identifier "cell" when there is one, and otherwise
            // makes a Default-style cell.
            auto cell = table.dequeueReusableCellWithIdentifier("cell");
            if (!cell)
                cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default,
                                                       std::string("cell"));
            cell->textLabel()->setText(row.text);
            texts.push_back(row.text);
            return cell;
        }
        std::vector<std::string> texts;
    };
    auto factory = std::make_shared<Factory>();
    auto list = TableModel::listModel(
        {TableModelRow::textRow("Все новости"), TableModelRow::textRow("Live!")}, factory);
    table->setDataSource(list);
    table->layoutIfNeeded();
    // Each row was requested once, in order, while the table laid out.
    EXPECT_EQ(factory->texts, (std::vector<std::string>{"Все новости", "Live!"}));
    EXPECT_EQ(list->rowAtIndexPath(IndexPath{0, 1})->text, "Live!");
    // The list model gives the table a single section.
    EXPECT_EQ(table->numberOfSections(), 1);

    // Without a factory, text rows get plain cells showing the text.
    auto plain = TableModel::listModel({TableModelRow::textRow("one")});
    table->setDataSource(plain);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 0})->textLabel()->text(), "one");
}

}  // namespace
}  // namespace platform::ui
