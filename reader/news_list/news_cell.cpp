/*
 * Implements the news row. updateWithNews sets the texts and then either shows the preview picture
 * from disk or makes the cell the item's delegate; newsDidGenerateImagePreview fills the picture
 * in later. layoutSubviews narrows the labels to end before the picture, caps their heights,
 * stacks the preview under the title, centres the picture and stretches the background.
 * setHighlighted colours that background and hides the separators at both edges of the row. The
 * four subviews arrive through setOutlet while the interface file loads, and the other methods
 * expect them to be set.
 */
#include "reader/news_list/news_cell.h"

#include <algorithm>
#include <cmath>

#include "core/news.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "reader/news_list/news_list_layout.h"
#include "widgets/table_utils.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

using news_list_layout::kCellPortraitHeight;
// Row height while landscape() holds; otherwise kCellPortraitHeight applies.
constexpr float kLandscapeHeight = 94;
// Texts end this far left of the picture, or of the cell's right edge without one.
constexpr float kTextGap = 5;
// A table wider than a portrait phone shows one title line, else two.
constexpr float kNarrowTableWidth = 320;
// The title's cap in a table wider than kNarrowTableWidth.
constexpr float kOneTitleLine = 16;
using news_list_layout::kMaxPreviewHeight;
using news_list_layout::kPreviewGap;
using news_list_layout::kTitleTop;
using news_list_layout::kTwoTitleLines;
// The highlighted background's grey level, as a fraction of full white.
constexpr float kHighlightGrey = 236.0f / 255.0f;

}  // namespace

NewsCell::NewsCell()
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::string("NewsCell")) {}

float NewsCell::height() {
    return utils::landscape() ? kLandscapeHeight : kCellPortraitHeight;
}

void NewsCell::awakeFromNib() {
    titleLabel->setFont(platform::graphics::Font::fontWithName("Georgia-Bold", 14));
    previewLabel->setFont(platform::graphics::Font::fontWithName("Georgia", 13));
}

void NewsCell::updateWithNews(std::shared_ptr<News> news) {
    news_ = std::move(news);
    // A null item, or one without a title or preview, shows empty text.
    titleLabel->setText(news_ ? news_->title().value_or("") : "");
    previewLabel->setText(news_ ? news_->preview().value_or("") : "");
    if (news_ && news_->previewImageLoaded()) {
        showPreviewImage();
    } else {
        // Cleared, so the cell shows no picture from an item it showed earlier.
        previewImageView->setImage(nullptr);
        // The cast of shared_from_this needs the cell to be owned by a shared_ptr; the picture
        // then comes through newsDidGenerateImagePreview.
        if (news_) news_->setDelegate(std::dynamic_pointer_cast<NewsCell>(shared_from_this()));
    }
    setNeedsLayout();
}

void NewsCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const float rowHeight = height();
    // Example: with a picture whose left edge is at 240, both labels end at 235; with no picture
    // in a 320-point cell they end at 315.
    const float textRight = previewImageView->image() ? utils::left(*previewImageView) - kTextGap
                                                      : utils::width(*this) - kTextGap;
    utils::setRight(*titleLabel, textRight, /*changeWidth=*/true);
    utils::setRight(*previewLabel, textRight, /*changeWidth=*/true);
    // Heights are first fitted to the text at the new width, then capped below.
    utils::heightToFit(*titleLabel);
    utils::heightToFit(*previewLabel);

    // Example: in a 480-point-wide table the title is capped at 16 points, one line; at 320 points
    // it may take kTwoTitleLines.
    const float maxTitle = utils::width(*this) > kNarrowTableWidth ? kOneTitleLine : kTwoTitleLines;
    utils::setHeight(*titleLabel, std::min(utils::height(*titleLabel), maxTitle));
    utils::setHeight(*previewLabel, std::min(utils::height(*previewLabel), kMaxPreviewHeight));
    utils::setTop(*titleLabel, kTitleTop);
    utils::setTop(*previewLabel, utils::bottom(*titleLabel) + kPreviewGap);
    // Floored to a whole point. Example: a 94-point landscape row and a 70-point picture give (94
    // − 70) / 2 = 12.
    utils::setTop(*previewImageView,
                  std::floor((rowHeight - utils::height(*previewImageView)) / 2));

    // The background reaches one point past the top and bottom of the row, so the highlight also
    // covers where the neighbouring separators lie.
    if (const auto& background = backgroundView())
        background->setFrame(Rect(0, -1, utils::width(*this), rowHeight + 2));
    // The separator takes the row's last point, wherever the height puts it.
    utils::setTop(*separator, rowHeight - 1);
}

void NewsCell::setHighlighted(bool highlighted, bool animated) {
    TableViewCell::setHighlighted(highlighted, animated);
    if (const auto& background = backgroundView())
        background->setBackgroundColor(highlighted ? Color::fromWhite(kHighlightGrey, 1)
                                                   : Color::clear());
    separator->setHidden(highlighted);
    // Hides the line on the highlight's top edge too; nothing happens when there is no earlier
    // cell or it is not a NewsCell.
    if (auto above = std::dynamic_pointer_cast<NewsCell>(utils::previousCell(*this)))
        above->separator->setHidden(highlighted);
}

// The full text changes nothing that the row shows.
void NewsCell::newsDidLoadFullText(const std::shared_ptr<News>&) {}

void NewsCell::newsDidGenerateImagePreview(const std::shared_ptr<News>&) {
    // Returns when a picture is already shown, the cell has no item, or its current item's file is
    // still missing.
    if (previewImageView->image() || !news_ || !news_->previewImageLoaded()) return;
    showPreviewImage();
    setNeedsLayout();
    // Lays out at once, so the labels narrow to make room for the new picture.
    layoutIfNeeded();
}

bool NewsCell::setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) {
    if (name == "titleLabel") {
        titleLabel = object.as<platform::ui::Label>();
    } else if (name == "previewLabel") {
        previewLabel = object.as<platform::ui::Label>();
    } else if (name == "previewImageView") {
        previewImageView = object.as<platform::ui::ImageView>();
    } else if (name == "separator") {
        separator = object.as<platform::ui::View>();
    } else {
        // Any other name is reported as not taken.
        return false;
    }
    return true;
}

void NewsCell::showPreviewImage() {
    const auto path = news_->absolutePreviewImage();
    // A missing path leaves the picture empty.
    previewImageView->setImage(path ? platform::graphics::Bitmap::imageWithContentsOfFile(*path)
                                    : nullptr);
}

}  // namespace kalvani
