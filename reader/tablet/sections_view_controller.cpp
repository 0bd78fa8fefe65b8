/*
 * Shows the fixed list of news sections as a one-column table and tells its delegate which section
 * was tapped. viewDidLoad builds a list model from the row texts, with the controller making the
 * cells and handling selection. Each cell maps its text back to a section to choose its indent and
 * checkmark, so row text and section number must stay paired in the one table below.
 * setSelectedSection chooses which row carries the checkmark and reloads the table.
 */
#include "reader/tablet/sections_view_controller.h"

#include "core/news_section.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::TableViewCell;
using platform::ui::TableViewCellAccessoryType;

// The rows, in the order of the list; the sub-sections begin with five blanks.
struct SectionRow {
    // Matched exactly by sectionFromString, leading blanks included.
    const char* text;
    int section;
};
// The order here is the order of the table's rows.
constexpr SectionRow kRows[] = {
    {"Все новости", NewsSectionAll},  {"Главные новости", NewsSectionTop},
    {"     Mac", NewsSectionMac},     {"     iOS", NewsSectionIos},
    {"     Cydia", NewsSectionCydia}, {"Избранное", NewsSectionFavorites},
    {"Live!", NewsSectionLive},
};

// The popover's height; its width follows the view.
constexpr float kPopoverHeight = 374;
constexpr const char* kCellIdentifier = "cell";
// The sections of the first level stand this far in.
constexpr float kFirstLevelIndent = 20;

// Live! is not first level, so it sits at the left edge like the blank-prefixed sub-sections.
bool firstLevel(int section) {
    return section == NewsSectionAll || section == NewsSectionTop ||
           section == NewsSectionFavorites;
}

}  // namespace

SectionsViewController::SectionsViewController(std::optional<std::string> nibName)
    : ViewController(std::move(nibName)) {}

std::shared_ptr<SectionsViewController> SectionsViewController::fromNib() {
    return utils::fromNib<SectionsViewController>();
}

int SectionsViewController::sectionFromString(const std::string& text) {
    for (const auto& row : kRows) {
        if (text == row.text) return row.section;
    }
    // Text that matches no row gives -1.
    return -1;
}

bool SectionsViewController::setOutlet(const std::string& name,
                                       const platform::ui::InterfaceObject& object) {
    if (name == "tableView") {
        tableView_ = object.as<platform::ui::TableView>();
        return true;
    }
    return ViewController::setOutlet(name, object);
}

// ---- life cycle
// -----------------------------------------------------------------------------------

void SectionsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    std::vector<platform::ui::TableModelRow> rows;
    for (const auto& row : kRows) rows.push_back(platform::ui::TableModelRow::textRow(row.text));
    auto self = std::static_pointer_cast<SectionsViewController>(shared_from_this());
    model_ = platform::ui::TableModel::listModel(std::move(rows), self);
    // Without a connected table the model is still built but shown nowhere.
    if (tableView_) tableView_->setDataSource(model_);
}

void SectionsViewController::viewDidUnload() {
    tableView_ = nullptr;
    ViewController::viewDidUnload();
}

platform::graphics::Size SectionsViewController::contentSizeForViewInPopover() {
    return {utils::width(*view()), kPopoverHeight};
}

void SectionsViewController::setSelectedSection(int section) {
    selectedSection_ = section;
    // Reloading redraws every cell, so the checkmark moves to the new section.
    if (tableView_) tableView_->reloadData();
}

// ---- the table
// ------------------------------------------------------------------------------------

std::shared_ptr<TableViewCell> SectionsViewController::tableModelCellForRow(
    platform::ui::TableModel&, platform::ui::TableView& tableView, const platform::ui::IndexPath&,
    const platform::ui::TableModelRow& row) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Default,
                                               std::string(kCellIdentifier));
    }
    cell->textLabel()->setText(row.text);
    const int section = sectionFromString(row.text);
    // Set on every call because a reused cell may carry the other indent; first-level rows move 20
    // right, the rest go back to 0.
    utils::setLeft(*cell->contentView(), firstLevel(section) ? kFirstLevelIndent : 0);
    cell->setAccessoryType(section == selectedSection_ ? TableViewCellAccessoryType::Checkmark
                                                       : TableViewCellAccessoryType::None);
    return cell;
}

void SectionsViewController::didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                                     const platform::ui::IndexPath& indexPath) {
    // Clears the marks on screen and then marks the tapped row, without a reload.
    for (const auto& cell : tableView.visibleCells())
        cell->setAccessoryType(TableViewCellAccessoryType::None);
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath))
        cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    auto row = model_ ? model_->rowAtIndexPath(indexPath) : nullptr;
    // With no model or no row at that path, the checkmark still moves but the delegate hears
    // nothing.
    if (!row) return;
    if (auto delegate = delegate_.lock())
        delegate->sectionsViewControllerDidSelectSection(sectionFromString(row->text));
}

}  // namespace kalvani
