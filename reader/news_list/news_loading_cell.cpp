/*
 * Defines the list's trailing loading row, built with the default cell style.
 */
#include "reader/news_list/news_loading_cell.h"

namespace kalvani {

NewsLoadingCell::NewsLoadingCell()
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::string("NewsLoadingCell")) {}

}  // namespace kalvani
