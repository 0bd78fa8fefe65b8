#pragma once

#include <optional>
#include <string>

#include "platform/text/styled_text.h"
#include "platform/ui/styled_text_view.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {

// A table cell that shows styled text: a StyledTextView fills its content view and lays out
// and draws the text. Subclasses become that view's delegate for link views and block
// backgrounds, and set its background colour and alpha.
class StyledTextTableViewCell : public TableViewCell {
  public:
    // The room between the cell's edges and its text, on every side.
    static constexpr float kTextInset = 5;

    explicit StyledTextTableViewCell(
        std::optional<std::string> reuseIdentifier,
        TableViewCellAccessoryType accessoryType = TableViewCellAccessoryType::None);
    ~StyledTextTableViewCell() override;

    // The view that shows the text, inside the content view from the start.
    const StyledTextViewPtr& styledTextContentView() const { return textView_; }

    const text::StyledText& styledText() const { return textView_->styledText(); }
    void setStyledText(text::StyledText text);

    // The row height that shows the whole text in a cell `width` wide: the text view's height
    // (insets included) at the width left beside the accessory.
    float heightForWidth(float width) const;

    // The base layout, then the text view fills the content view.
    void layoutSubviews() override;

    std::string className() const override { return "StyledTextTableViewCell"; }

  private:
    StyledTextViewPtr textView_;
};

using StyledTextTableViewCellPtr = std::shared_ptr<StyledTextTableViewCell>;

}  // namespace platform::ui
