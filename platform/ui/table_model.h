#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/table_view.h"

namespace platform::ui {

class Switch;
class TableModel;

// One row of a table model: a text row (a list's row object), a switch row (bound to an on/off
// value, with an action that receives the switch when the user turns it) or a button row (with
// an action run when the row is tapped). Actions keep a weak target and run only while it
// lives; made without a target they always run.
struct TableModelRow {
    enum class Kind { Text, Switch, Button };
    using SwitchAction = std::function<void(Switch& sender)>;
    using ButtonAction = std::function<void()>;

    Kind kind = Kind::Text;
    int identifier = 0;
    std::string text;
    // A switch row's value; the model's switch cell keeps it up to date.
    bool value = false;
    std::weak_ptr<void> target;
    bool hasTarget = false;
    SwitchAction switchAction;
    ButtonAction buttonAction;

    static TableModelRow textRow(std::string text, int identifier = 0);
    static TableModelRow switchRow(int identifier, std::string text, bool value,
                                   std::weak_ptr<void> target, SwitchAction action);
    static TableModelRow buttonRow(int identifier, std::string text, std::weak_ptr<void> target,
                                   ButtonAction action);
    // The selector forms: a member function of the target.
    template <class T>
    static TableModelRow switchRow(int identifier, std::string text, bool value,
                                   const std::shared_ptr<T>& target,
                                   void (T::*method)(Switch& sender));
    template <class T>
    static TableModelRow buttonRow(int identifier, std::string text,
                                   const std::shared_ptr<T>& target, void (T::*method)());

    // Run the action (nothing when its target has gone or there is none).
    void runSwitchAction(Switch& sender) const;
    void runButtonAction() const;
};

// An element of a sectioned list: a text starts a section and is its header; a row joins the
// current section (rows before the first text make a section without header).
using TableModelItem = std::variant<std::string, TableModelRow>;

// Makes the cells of a model's rows (the model's delegate for cells). Answering nullptr leaves
// the row to the model's own cells.
class TableModelCellFactory {
  public:
    virtual ~TableModelCellFactory() = default;
    virtual std::shared_ptr<TableViewCell> tableModelCellForRow(TableModel& model,
                                                                TableView& tableView,
                                                                const IndexPath& indexPath,
                                                                const TableModelRow& row) = 0;
};

// A table's data source (and, if wanted, delegate) over a list of rows.
//
// As a list model (compileList) every row is one row of a single section; as a form model
// (compileSectionedList) texts start sections. Compiling again replaces the rows while the
// model stays the same data source (the table is not reloaded; the owner reloads, or inserts
// and deletes rows that match the change).
//
// Cells: the cell factory's cell when it gives one; otherwise the model's own: a text row a
// default-style cell showing the text; a switch row a TableModelSwitchCell (the text and a
// switch as accessory, no selection highlight); a button row a TableModelButtonCell (the text;
// performTap runs the action). Each is dequeued by its kind's reuse identifier first.
//
// As the table's delegate, selecting a button row runs its action, then the row is deselected
// (animated). Switch rows change by their switches only.
class TableModel : public TableViewDataSource, public TableViewDelegate {
  public:
    explicit TableModel(std::weak_ptr<TableModelCellFactory> cellFactory = {});
    ~TableModel() override;

    static std::shared_ptr<TableModel> listModel(
        std::vector<TableModelRow> rows, std::weak_ptr<TableModelCellFactory> cellFactory = {});
    static std::shared_ptr<TableModel> sectionedModel(
        std::vector<TableModelItem> items, std::weak_ptr<TableModelCellFactory> cellFactory = {});

    void compileList(std::vector<TableModelRow> rows);
    void compileSectionedList(std::vector<TableModelItem> items);

    std::shared_ptr<TableModelCellFactory> cellFactory() const { return cellFactory_.lock(); }
    void setCellFactory(std::weak_ptr<TableModelCellFactory> factory) {
        cellFactory_ = std::move(factory);
    }

    int sectionCount() const { return static_cast<int>(sections_.size()); }
    int rowCount(int section) const;
    std::optional<std::string> sectionTitle(int section) const;
    // The row at an index path (the list's row object); nullptr when out of range.
    std::shared_ptr<TableModelRow> rowAtIndexPath(const IndexPath& indexPath) const;

    // --- Data source ---
    int numberOfSectionsInTableView(TableView& tableView) override;
    int numberOfRowsInSection(TableView& tableView, int section) override;
    // Throws platform::Exception ("NSRangeException") for a row the model does not have.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                         const IndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(TableView& tableView, int section) override;

    // --- Delegate ---
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

  private:
    struct Section {
        std::optional<std::string> title;
        std::vector<std::shared_ptr<TableModelRow>> rows;
    };

    std::weak_ptr<TableModelCellFactory> cellFactory_;
    std::vector<Section> sections_;
};

// The model's cell for a switch row: the row's text and a switch as the accessory view.
class TableModelSwitchCell : public TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "TableModelSwitchCell";

    TableModelSwitchCell();
    ~TableModelSwitchCell() override;

    const std::shared_ptr<Switch>& switchView() const { return switch_; }
    const std::shared_ptr<TableModelRow>& row() const { return row_; }
    // Shows the row: its text and its value (without running the action).
    void updateWithRow(std::shared_ptr<TableModelRow> row);

    std::string className() const override { return "TableModelSwitchCell"; }

  private:
    void switchChanged();

    std::shared_ptr<Switch> switch_;
    std::shared_ptr<TableModelRow> row_;
    bool connected_ = false;
};

// The model's cell for a button row.
class TableModelButtonCell : public TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "TableModelButtonCell";

    TableModelButtonCell();
    ~TableModelButtonCell() override;

    const std::shared_ptr<TableModelRow>& row() const { return row_; }
    void updateWithRow(std::shared_ptr<TableModelRow> row);
    // Runs the row's action.
    void performTap();

    std::string className() const override { return "TableModelButtonCell"; }

  private:
    std::shared_ptr<TableModelRow> row_;
};

// --- Templates ---

template <class T>
TableModelRow TableModelRow::switchRow(int identifier, std::string text, bool value,
                                       const std::shared_ptr<T>& target,
                                       void (T::*method)(Switch& sender)) {
    std::weak_ptr<T> weak = target;
    return switchRow(identifier, std::move(text), value, std::weak_ptr<void>(target),
                     [weak, method](Switch& sender) {
                         if (auto strong = weak.lock()) ((*strong).*method)(sender);
                     });
}

template <class T>
TableModelRow TableModelRow::buttonRow(int identifier, std::string text,
                                       const std::shared_ptr<T>& target, void (T::*method)()) {
    std::weak_ptr<T> weak = target;
    return buttonRow(identifier, std::move(text), std::weak_ptr<void>(target), [weak, method] {
        if (auto strong = weak.lock()) ((*strong).*method)();
    });
}

}  // namespace platform::ui
