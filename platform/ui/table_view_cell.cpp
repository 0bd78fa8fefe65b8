/*
 * Implements a table row cell: a View that owns a background view, a selected background view and
 * a content view, plus an optional accessory view or a drawn standard accessory. The text label,
 * detail label and image view are made on first access and go into the content view. The owned
 * views are kept as members and put into the cell's subviews by attachViews, which every accessor
 * and setter calls first, because shared_from_this cannot be used before a shared_ptr owns the
 * cell. Selection and highlight reach the labels, image view and selected background through
 * refreshHighlight. layoutSubviews fills the bounds with the backgrounds, places the accessory at
 * the right, narrows the content view by the accessory width and arranges the labels by style.
 */
#include "platform/ui/table_view_cell.h"

#include <algorithm>

#include "platform/graphics/font.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace platform::ui {

namespace {

// Width kept free at the right edge for a checkmark or chevron; drawRect also starts the mark at
// this distance from the right.
constexpr float kStandardAccessoryWidth = 20;
// The marks of the standard accessories.
const Color kCheckmarkColor = Color::fromBytes(50, 79, 133);
const Color kChevronColor = Color::fromWhite(0.55f);
constexpr float kAccessoryLineWidth = 2.5f;
constexpr float kDetailButtonWidth = 33;
constexpr float kAccessoryViewMargin = 10;
constexpr float kLabelMargin = 10;

// Transparent, with white text when highlighted, so the label stays readable over a shown selected
// background.
std::shared_ptr<Label> makeCellLabel(const graphics::Font& font, Color color) {
    auto label = std::make_shared<Label>();
    label->setFont(font);
    label->setTextColor(color);
    label->setHighlightedTextColor(Color::white());
    label->setBackgroundColor(std::nullopt);
    label->setOpaque(false);
    return label;
}

}  // namespace

// No reuse identifier: according to the table's documentation, such a cell never goes to the reuse
// pool.
TableViewCell::TableViewCell() : TableViewCell(TableViewCellStyle::Default, std::nullopt) {}

TableViewCell::TableViewCell(TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : View(Rect(Point{}, kDefaultSize)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(Rect(Point{}, kDefaultSize))) {
    // Transparent, so the cell's white background and its background views show through behind the
    // labels.
    contentView_->setBackgroundColor(std::nullopt);
    contentView_->setOpaque(false);
    setBackgroundColor(Color::white());
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::attachViews() {
    // Expired when no shared_ptr owns the cell yet, as in the constructor; the views are then
    // attached by a later call, for instance from didMoveToSuperview.
    if (weak_from_this().expired()) return;  // still being made
    auto self = shared_from_this();
    // Background, selected background, then content, at the lowest indices, skipping absent ones:
    // with no background view the selected background goes to 0 and the content view to 1, so the
    // content stays over both backgrounds.
    std::size_t index = 0;
    for (const auto* view : {&backgroundView_, &selectedBackgroundView_, &contentView_}) {
        if (!*view) continue;
        // Only a view that is not yet a child is inserted, so repeated calls leave the order
        // alone.
        if ((*view)->superview() != self) insertSubview(*view, index);
        ++index;
    }
    // Appended last, so the accessory view lies over the content view.
    if (accessoryView_ && accessoryView_->superview() != self) addSubview(accessoryView_);
}

void TableViewCell::didMoveToSuperview() {
    View::didMoveToSuperview();
    attachViews();
}

const std::shared_ptr<View>& TableViewCell::contentView() {
    attachViews();
    return contentView_;
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
    attachViews();
    // Made on first access; refreshHighlight makes an already highlighted cell show the new label
    // highlighted, and setNeedsLayout gives it a frame.
    if (!textLabel_) {
        textLabel_ = makeCellLabel(graphics::Font::boldSystemFont(17), Color::black());
        contentView_->addSubview(textLabel_);
        refreshHighlight();
        setNeedsLayout();
    }
    return textLabel_;
}

const std::shared_ptr<Label>& TableViewCell::detailTextLabel() {
    attachViews();
    // Default style has no detail label: the reference returned stays a null pointer.
    if (!detailTextLabel_ && style_ != TableViewCellStyle::Default) {
        Color color =
            style_ == TableViewCellStyle::Value1 ? Color::fromBytes(56, 84, 135) : Color::gray();
        detailTextLabel_ = makeCellLabel(graphics::Font::systemFont(14), color);
        contentView_->addSubview(detailTextLabel_);
        refreshHighlight();
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
    attachViews();
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setContentMode(ContentMode::Center);
        contentView_->addSubview(imageView_);
        refreshHighlight();
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setBackgroundView(ViewPtr view) {
    if (view == backgroundView_) return;
    // The old view is removed only while it is still this cell's child; one moved to another view
    // is left where it is.
    if (backgroundView_ && backgroundView_->superview().get() == this)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    attachViews();
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr view) {
    if (view == selectedBackgroundView_) return;
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this) {
        selectedBackgroundView_->removeFromSuperview();
    }
    selectedBackgroundView_ = std::move(view);
    attachViews();
    refreshHighlight();
    setNeedsLayout();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::drawRect(const Rect& rect) {
    View::drawRect(rect);
    // A custom accessory view replaces the drawn mark; of the standard types only Checkmark and
    // DisclosureIndicator are drawn here.
    if (accessoryView_) return;
    const bool check = accessoryType_ == TableViewCellAccessoryType::Checkmark;
    const bool chevron = accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator;
    auto context = graphics::GraphicsContext::current();
    if (!context || (!check && !chevron)) return;
    // The standard accessory's place at the right edge, its mark in the middle.
    const float x = bounds().maxX() - kStandardAccessoryWidth;
    const float y = bounds().midY();
    context->setStrokeColor(check ? kCheckmarkColor : kChevronColor);
    context->setLineWidth(kAccessoryLineWidth);
    context->beginPath();
    if (check) {
        context->moveToPoint(x, y);
        context->addLineToPoint(x + 4, y + 5);
        context->addLineToPoint(x + 12, y - 6);
    } else {
        context->moveToPoint(x + 3, y - 5);
        context->addLineToPoint(x + 8, y);
        context->addLineToPoint(x + 3, y + 5);
    }
    context->strokePath();
}

void TableViewCell::setAccessoryView(ViewPtr view) {
    if (view == accessoryView_) return;
    if (accessoryView_ && accessoryView_->superview().get() == this)
        accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    attachViews();
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    refreshHighlight();
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    refreshHighlight();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    refreshHighlight();
}

void TableViewCell::refreshHighlight() {
    // Selection style None suppresses every highlight; otherwise the selected background is hidden
    // unless the cell is highlighted or selected.
    bool shown =
        (highlighted_ || selected_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (textLabel_) textLabel_->setHighlighted(shown);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(shown);
    if (imageView_) imageView_->setHighlighted(shown);
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!shown);
}

void TableViewCell::prepareForReuse() {
    // Through the virtual setters, so that subclasses that draw their own highlight reset too.
    if (highlighted_) setHighlighted(false, false);
    if (selected_) setSelected(false, false);
}

float TableViewCell::accessoryWidth() const {
    // A custom view reserves its width plus the margin: a 40-point view takes 50.
    if (accessoryView_) return accessoryView_->frame().size.width + kAccessoryViewMargin;
    switch (accessoryType_) {
        case TableViewCellAccessoryType::None:
            return 0;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            return kDetailButtonWidth;
        case TableViewCellAccessoryType::DisclosureIndicator:
        case TableViewCellAccessoryType::Checkmark:
            return kStandardAccessoryWidth;
    }
    // Reached only for a value outside the listed enumerators.
    return 0;
}

void TableViewCell::layoutSubviews() {
    attachViews();
    Size size = bounds().size;
    Rect whole(Point{}, size);
    if (backgroundView_) backgroundView_->setFrame(whole);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(whole);

    float accessory = accessoryWidth();
    if (accessoryView_) {
        Size own = accessoryView_->frame().size;
        accessoryView_->setFrame(Rect(size.width - own.width - kAccessoryViewMargin,
                                      (size.height - own.height) / 2, own.width, own.height));
    }

    // The content view keeps its x origin: 320 wide, a checkmark and origin 0 give a width of 300
    // (clamped at 0).
    float left = contentView_->frame().origin.x;
    float contentWidth = std::max(0.0f, size.width - accessory - left);
    contentView_->setFrame(Rect(left, 0, contentWidth, size.height));

    float textLeft = kLabelMargin;
    // An image takes a square as tall as the cell at the content's left, pushing the text right:
    // at height 44 the text starts at 54 and is 300-54-10 = 236 wide. An image view without an
    // image collapses to zero width.
    if (imageView_ && imageView_->image()) {
        imageView_->setFrame(Rect(0, 0, size.height, size.height));
        textLeft += size.height;
    } else if (imageView_) {
        imageView_->setFrame(Rect(0, 0, 0, size.height));
    }
    float width = std::max(0.0f, contentWidth - textLeft - kLabelMargin);
    float height = size.height;
    switch (style_) {
        case TableViewCellStyle::Default:
            if (textLabel_) textLabel_->setFrame(Rect(textLeft, 0, width, height));
            break;
        case TableViewCellStyle::Subtitle:
            // Title above detail, split 55/45: a 44-point cell gives 24.2 and 19.8.
            if (textLabel_) textLabel_->setFrame(Rect(textLeft, 0, width, height * 0.55f));
            if (detailTextLabel_)
                detailTextLabel_->setFrame(Rect(textLeft, height * 0.55f, width, height * 0.45f));
            break;
        case TableViewCellStyle::Value1:
            // Two equal halves, the detail right-aligned against the accessory.
            if (textLabel_) textLabel_->setFrame(Rect(textLeft, 0, width / 2, height));
            if (detailTextLabel_) {
                detailTextLabel_->setTextAlignment(TextAlignment::Right);
                detailTextLabel_->setFrame(Rect(textLeft + width / 2, 0, width / 2, height));
            }
            break;
        case TableViewCellStyle::Value2:
            // A right-aligned title in 30% of the width and the detail after a half-margin gap: at
            // width 236 the title is 70.8 wide and the detail starts 75.8 past textLeft.
            if (textLabel_) {
                textLabel_->setTextAlignment(TextAlignment::Right);
                textLabel_->setFrame(Rect(textLeft, 0, width * 0.3f, height));
            }
            if (detailTextLabel_) {
                detailTextLabel_->setFrame(Rect(textLeft + width * 0.3f + kLabelMargin / 2, 0,
                                                std::max(0.0f, width * 0.7f - kLabelMargin / 2),
                                                height));
            }
            break;
    }
}

std::string TableViewCell::description() const {
    // The text and the reuse identifier, joined by "; " when both exist, are added to the base
    // description.
    std::string extra;
    if (textLabel_) extra = "text = '" + textLabel_->text() + "'";
    if (reuseIdentifier_) {
        if (!extra.empty()) extra += "; ";
        extra += "reuseIdentifier = '" + *reuseIdentifier_ + "'";
    }
    return describe(extra);
}

}  // namespace platform::ui
