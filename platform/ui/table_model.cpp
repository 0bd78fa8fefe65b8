/*
 * Builds table content from rows held as shared objects grouped into sections, and serves them to
 * a table view as data source and delegate. Compiling turns the row values into shared
 * TableModelRow objects, so the model and the cells showing them act on the same row: a switch
 * cell writes the switch's state into row.value, which rowAtIndexPath then returns. Cells come
 * from an optional factory first, then from reusable cells keyed by row kind. Row actions go
 * through runSwitchAction and runButtonAction, which skip them once a given target has gone.
 */
#include "platform/ui/table_model.h"

#include "platform/foundation/exception.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"

namespace platform::ui {

namespace {

// Reuse identifier for plain text rows; switch and button cells use their own classes'
// identifiers.
const char* const kTextCellIdentifier = "TableModelTextCell";

}  // namespace

// --- Rows ---

TableModelRow TableModelRow::textRow(std::string text, int identifier) {
    TableModelRow row;
    row.kind = Kind::Text;
    row.identifier = identifier;
    row.text = std::move(text);
    return row;
}

TableModelRow TableModelRow::switchRow(int identifier, std::string text, bool value,
                                       std::weak_ptr<void> target, SwitchAction action) {
    TableModelRow row;
    row.kind = Kind::Switch;
    row.identifier = identifier;
    row.text = std::move(text);
    row.value = value;
    // hasTarget is fixed here: an empty weak pointer, or a target already gone when the row is
    // made, counts as no target, and the action then always runs.
    row.hasTarget = !target.expired();
    row.target = std::move(target);
    row.switchAction = std::move(action);
    return row;
}

TableModelRow TableModelRow::buttonRow(int identifier, std::string text, std::weak_ptr<void> target,
                                       ButtonAction action) {
    TableModelRow row;
    row.kind = Kind::Button;
    row.identifier = identifier;
    row.text = std::move(text);
    row.hasTarget = !target.expired();
    row.target = std::move(target);
    row.buttonAction = std::move(action);
    return row;
}

void TableModelRow::runSwitchAction(Switch& sender) const {
    if (!switchAction) return;
    if (hasTarget) {
        // Holds the target for the length of the action so it cannot be destroyed while the action
        // runs.
        auto alive = target.lock();
        if (!alive) return;
        switchAction(sender);
        return;
    }
    switchAction(sender);
}

void TableModelRow::runButtonAction() const {
    if (!buttonAction) return;
    if (hasTarget) {
        auto alive = target.lock();
        if (!alive) return;
        buttonAction();
        return;
    }
    buttonAction();
}

// --- Model ---

TableModel::TableModel(std::weak_ptr<TableModelCellFactory> cellFactory)
    : cellFactory_(std::move(cellFactory)) {}

TableModel::~TableModel() = default;

std::shared_ptr<TableModel> TableModel::listModel(
    std::vector<TableModelRow> rows, std::weak_ptr<TableModelCellFactory> cellFactory) {
    auto model = std::make_shared<TableModel>(std::move(cellFactory));
    model->compileList(std::move(rows));
    return model;
}

std::shared_ptr<TableModel> TableModel::sectionedModel(
    std::vector<TableModelItem> items, std::weak_ptr<TableModelCellFactory> cellFactory) {
    auto model = std::make_shared<TableModel>(std::move(cellFactory));
    model->compileSectionedList(std::move(items));
    return model;
}

void TableModel::compileList(std::vector<TableModelRow> rows) {
    Section section;
    section.rows.reserve(rows.size());
    // Rows become shared objects so that a cell and the model keep the same row.
    for (auto& row : rows) section.rows.push_back(std::make_shared<TableModelRow>(std::move(row)));
    // Any earlier sections, titled or not, are replaced by the single untitled one.
    sections_.clear();
    sections_.push_back(std::move(section));
}

void TableModel::compileSectionedList(std::vector<TableModelItem> items) {
    std::vector<Section> sections;
    for (auto& item : items) {
        // For example, ["A", r1, r2, "B", r3] gives sections A{r1, r2} and B{r3}; [r0, "A"] gives
        // an untitled {r0} and an empty A; two texts in a row leave an empty section.
        if (auto* title = std::get_if<std::string>(&item)) {
            Section section;
            section.title = std::move(*title);
            sections.push_back(std::move(section));
            continue;
        }
        if (sections.empty()) sections.emplace_back();
        sections.back().rows.push_back(
            std::make_shared<TableModelRow>(std::move(std::get<TableModelRow>(item))));
    }
    // Built aside and swapped in at the end, so sections_ is never left half built.
    sections_ = std::move(sections);
}

int TableModel::rowCount(int section) const {
    if (section < 0 || section >= sectionCount()) return 0;
    return static_cast<int>(sections_[static_cast<std::size_t>(section)].rows.size());
}

std::optional<std::string> TableModel::sectionTitle(int section) const {
    if (section < 0 || section >= sectionCount()) return std::nullopt;
    return sections_[static_cast<std::size_t>(section)].title;
}

std::shared_ptr<TableModelRow> TableModel::rowAtIndexPath(const IndexPath& indexPath) const {
    // rowCount answers 0 for a bad section, so this one check also rejects bad sections and
    // negative rows.
    if (indexPath.row < 0 || indexPath.row >= rowCount(indexPath.section)) return nullptr;
    return sections_[static_cast<std::size_t>(indexPath.section)]
        .rows[static_cast<std::size_t>(indexPath.row)];
}

int TableModel::numberOfSectionsInTableView(TableView&) {
    return sectionCount();
}

int TableModel::numberOfRowsInSection(TableView&, int section) {
    return rowCount(section);
}

std::optional<std::string> TableModel::titleForHeaderInSection(TableView&, int section) {
    return sectionTitle(section);
}

std::shared_ptr<TableViewCell> TableModel::cellForRowAtIndexPath(TableView& tableView,
                                                                 const IndexPath& indexPath) {
    auto row = rowAtIndexPath(indexPath);
    if (!row)
        throw Exception("NSRangeException", "The table model has no row " + indexPath.toString());
    if (auto factory = cellFactory()) {
        // A factory that is gone, or one that answers nullptr, falls through to the model's own
        // cells.
        if (auto cell = factory->tableModelCellForRow(*this, tableView, indexPath, *row))
            return cell;
    }
    switch (row->kind) {
        case TableModelRow::Kind::Switch: {
            // A dequeued cell of another class under this identifier fails the cast, and a new
            // cell is made.
            auto cell = std::dynamic_pointer_cast<TableModelSwitchCell>(
                tableView.dequeueReusableCellWithIdentifier(
                    TableModelSwitchCell::kReuseIdentifier));
            if (!cell) cell = std::make_shared<TableModelSwitchCell>();
            cell->updateWithRow(row);
            return cell;
        }
        case TableModelRow::Kind::Button: {
            auto cell = std::dynamic_pointer_cast<TableModelButtonCell>(
                tableView.dequeueReusableCellWithIdentifier(
                    TableModelButtonCell::kReuseIdentifier));
            if (!cell) cell = std::make_shared<TableModelButtonCell>();
            cell->updateWithRow(row);
            return cell;
        }
        case TableModelRow::Kind::Text:
            break;
    }
    auto cell = tableView.dequeueReusableCellWithIdentifier(kTextCellIdentifier);
    if (!cell)
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kTextCellIdentifier);
    // The text is set on every call, so a reused cell never shows an earlier row.
    cell->textLabel()->setText(row->text);
    return cell;
}

void TableModel::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    auto row = rowAtIndexPath(indexPath);
    // Every kind of row is deselected; only button rows run an action, and they run it before the
    // deselection.
    if (row && row->kind == TableModelRow::Kind::Button) row->runButtonAction();
    tableView.deselectRowAtIndexPath(indexPath, true);
}

// --- Cells ---

TableModelSwitchCell::TableModelSwitchCell()
    : TableViewCell(TableViewCellStyle::Default, std::string(kReuseIdentifier)),
      switch_(std::make_shared<Switch>()) {
    // No highlight, because the switch takes the user's input and the row does not.
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setAccessoryView(switch_);
}

TableModelSwitchCell::~TableModelSwitchCell() = default;

void TableModelSwitchCell::updateWithRow(std::shared_ptr<TableModelRow> row) {
    // weak_from_this is empty until the cell is owned by a shared_ptr, so a cell updated before
    // then connects on a later call. connected_ keeps the action from being added twice when the
    // cell is reused.
    if (!connected_ && !weak_from_this().expired()) {
        std::weak_ptr<View> weak = weak_from_this();
        // The action holds the cell weakly, since the cell owns the switch.
        switch_->addAction(
            [weak](Control&) {
                if (auto cell = std::static_pointer_cast<TableModelSwitchCell>(weak.lock()))
                    cell->switchChanged();
            },
            ControlEvent::ValueChanged);
        connected_ = true;
    }
    row_ = std::move(row);
    textLabel()->setText(row_ ? row_->text : std::string());
    // setOn sends no ValueChanged, so showing a row never runs its action.
    switch_->setOn(row_ && row_->value);
}

void TableModelSwitchCell::switchChanged() {
    if (!row_) return;
    // The row may be replaced by the action (the model recompiled): keep it alive meanwhile.
    auto row = row_;
    // The value is stored before the action runs, so the action can read it from the row as well
    // as from the sender.
    row->value = switch_->isOn();
    row->runSwitchAction(*switch_);
}

TableModelButtonCell::TableModelButtonCell()
    : TableViewCell(TableViewCellStyle::Default, std::string(kReuseIdentifier)) {}

TableModelButtonCell::~TableModelButtonCell() = default;

void TableModelButtonCell::updateWithRow(std::shared_ptr<TableModelRow> row) {
    row_ = std::move(row);
    textLabel()->setText(row_ ? row_->text : std::string());
}

void TableModelButtonCell::performTap() {
    // Copies row_ first so the row stays alive while the action runs, even if the cell is updated
    // meanwhile.
    if (auto row = row_) row->runButtonAction();
}

}  // namespace platform::ui
