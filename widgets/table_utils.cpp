/*
 * Table helpers. One finds the visible cell above a given cell. The other estimates a cell's
 * height from its text: it narrows the table width for the accessory, grouped style, image and
 * detail label, then measures the wrapped text.
 */
#include "widgets/table_utils.h"

#include <limits>

#include "platform/text/text_metrics.h"

namespace kalvani::utils {

using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::TableViewCellAccessoryType;

std::shared_ptr<TableViewCell> previousCell(const TableViewCell& cell) {
    // Only a cell whose direct superview is a table is handled. Any other parent gives null, as
    // does the first visible cell or a cell that is not visible.
    auto table = std::dynamic_pointer_cast<TableView>(cell.superview());
    if (!table) return nullptr;
    const auto cells = table->visibleCells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].get() == &cell) return i == 0 ? nullptr : cells[i - 1];
    }
    return nullptr;
}

float heightForText(std::string_view text, bool withImage, bool withDetailLabel,
                    TableViewCellAccessoryType accessory, const platform::graphics::Font& font,
                    const TableView& tableView) {
    float width = tableView.frame().size.width;
    switch (accessory) {
        case TableViewCellAccessoryType::DisclosureIndicator:
        case TableViewCellAccessoryType::Checkmark:
            width -= 20;
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            width -= 33;
            break;
        default:
            break;
    }
    if (tableView.style() == platform::ui::TableViewStyle::Grouped) width -= 19;
    if (withImage) width -= 40;
    if (withDetailLabel) width -= 36;
    // Example: width 320 with a checkmark, plain style and an image only leaves 320 - 20 - 40 =
    // 260 points for wrapping. The height is unbounded, and 20 points of padding are added after
    // measuring.
    const auto measured = platform::text::sizeWithFont(
        text, font, platform::graphics::Size{width, std::numeric_limits<float>::max()},
        platform::graphics::LineBreakMode::WordWrap);
    return measured.height + 20;
}

}  // namespace kalvani::utils
