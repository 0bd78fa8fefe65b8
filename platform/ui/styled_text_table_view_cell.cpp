/*
 * Builds a default-style table cell whose content view holds one StyledTextView. Autoresizing and
 * layoutSubviews() both keep that view at the content bounds. setStyledText() passes the text on
 * and asks for layout, and heightForWidth() asks the view for its height at the width left beside
 * the accessory.
 */
#include "platform/ui/styled_text_table_view_cell.h"

#include <algorithm>
#include <utility>

namespace platform::ui {

StyledTextTableViewCell::StyledTextTableViewCell(std::optional<std::string> reuseIdentifier,
                                                 TableViewCellAccessoryType accessoryType)
    : TableViewCell(TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setAccessoryType(accessoryType);
    const auto& content = contentView();
    textView_ = std::make_shared<StyledTextView>(content->bounds());
    textView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // The text keeps clear of the cell's edges.
    textView_->setEdgeInsets(graphics::EdgeInsets{kTextInset, kTextInset, kTextInset, kTextInset});
    content->addSubview(textView_);
}

StyledTextTableViewCell::~StyledTextTableViewCell() = default;

void StyledTextTableViewCell::setStyledText(text::StyledText text) {
    textView_->setStyledText(std::move(text));
    setNeedsLayout();
}

float StyledTextTableViewCell::heightForWidth(float width) const {
    // Clamped at zero, so a width narrower than the accessory lays the text out at width 0 rather
    // than at a negative one.
    float textWidth = std::max(0.0f, width - accessoryWidth());
    return textView_->heightForWidth(textWidth);
}

void StyledTextTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto& content = contentView();
    textView_->setFrame(content->bounds());
}

}  // namespace platform::ui
