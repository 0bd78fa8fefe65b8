#pragma once

#include <string>

#include "platform/ui/table_view_cell.h"

namespace kalvani {

// The last row of a list while more rows can load (the news lists, the comments table): its
// owner starts loading the next page whenever the table asks for this row. It has no state or
// behaviour of its own; what it shows comes from its interface file "NewsLoadingCell".
class NewsLoadingCell : public platform::ui::TableViewCell {
  public:
    NewsLoadingCell();

    std::string className() const override { return "NewsLoadingCell"; }
};

}  // namespace kalvani
