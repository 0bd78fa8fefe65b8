/*
 * Strips a nib-loaded table's background so that whatever lies behind it shows through.
 */
#include "widgets/transparent_table_view.h"

namespace kalvani {

void TransparentTableView::awakeFromNib() {
    TableView::awakeFromNib();
    setBackgroundView(nullptr);
    setBackgroundColor(platform::graphics::Color::clear());
    setOpaque(false);
}

}  // namespace kalvani
