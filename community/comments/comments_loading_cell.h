#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/table_view_cell.h"

namespace kalvani {

// The last row of the comments while more can load: a spinner and a word. What it shows comes
// from its interface file "CommentsLoadingCell" alone.
class CommentsLoadingCell : public platform::ui::TableViewCell {
  public:
    CommentsLoadingCell();
    std::string className() const override { return "CommentsLoadingCell"; }
};

}  // namespace kalvani
