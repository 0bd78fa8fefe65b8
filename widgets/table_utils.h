#pragma once

// Helpers over tables and their cells: a cell from the reuse pool or from its class's
// interface file, the cell shown above another, and the height of a row that shows a text.

#include <memory>
#include <string_view>

#include "platform/graphics/font.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "widgets/ui_utils.h"

namespace kalvani::utils {

// A cell of class `Cell`: one waiting in the table's reuse pool under the class's name as reuse
// identifier, else a new one loaded from the class's interface file (fromNib). nullptr when the
// file's first object is not a `Cell`.
template <class Cell>
std::shared_ptr<Cell> cellFromNib(platform::ui::TableView& tableView) {
    static_assert(std::is_base_of_v<platform::ui::TableViewCell, Cell>,
                  "cellFromNib makes table cells");
    if (auto cell = std::dynamic_pointer_cast<Cell>(
            tableView.dequeueReusableCellWithIdentifier(classNameOf<Cell>()))) {
        return cell;
    }
    return fromNib<Cell>();
}

// Among the visible cells of the table that holds the cell (its superview), the one just
// before it; nullptr when the cell is the first visible one, is not among them, or is not in a
// table.
std::shared_ptr<platform::ui::TableViewCell> previousCell(const platform::ui::TableViewCell& cell);

// The height of a row showing `text` in `font`: the table's frame width, less 20 for a
// disclosure indicator or checkmark or 33 for a detail disclosure button, less 19 in a grouped
// table, less 40 with an image and 36 with a detail label; the text's word-wrapped height at
// that width plus 20.
float heightForText(std::string_view text, bool withImage, bool withDetailLabel,
                    platform::ui::TableViewCellAccessoryType accessory,
                    const platform::graphics::Font& font, const platform::ui::TableView& tableView);

}  // namespace kalvani::utils
