/*
 * Makes the comments' loading row under reuse identifier "CommentsLoadingCell", with touch
 * highlighting turned off.
 */
#include "community/comments/comments_loading_cell.h"

namespace kalvani {

CommentsLoadingCell::CommentsLoadingCell()
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::string("CommentsLoadingCell")) {
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

}  // namespace kalvani
