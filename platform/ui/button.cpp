/*
 * Implements a button that keeps a title, colours and images per control state and shows them
 * through a title label and an image view. Every setter stores or erases a per-state entry and
 * then calls refresh, which pushes the values for the current state into the two subviews and
 * marks the button for layout and display. Control calls stateDidChange whenever the enabled,
 * selected or highlighted flag changes, so the shown look follows the state. layoutSubviews
 * positions the image and title from their sizes and the insets, and drawRect paints the
 * background image, dimming it when disabled.
 */
#include "platform/ui/button.h"

#include <algorithm>
#include <limits>

#include "platform/graphics/graphics_context.h"
#include "platform/graphics/layer.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace platform::ui {

namespace {
// Stands for an unbounded width and height when the title is measured.
constexpr float kUnlimited = std::numeric_limits<float>::max();
// How much of a disabled button's image, background and title shows when the button has no
// look of its own for the disabled state.
constexpr float kDisabledAlpha = 0.4f;
}  // namespace

// Only the rounded-rect type gets a look of its own; every other type just records its type and
// keeps the custom defaults.
std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
    auto button = std::make_shared<Button>();
    button->type_ = type;
    if (type == ButtonType::RoundedRect) {
        // Each set* call refreshes, which works here because make_shared has already given the
        // button an owner.
        button->setTitleColor(Color::fromBytes(50, 79, 133), ControlState::Normal);
        button->setTitleColor(Color::white(), ControlState::Highlighted);
        button->setBackgroundColor(Color::white());
        // A white face in a thin grey frame with round corners.
        button->layer()->setBorderWidth(1);
        button->layer()->setBorderColor(Color::fromWhite(0.6f));
        button->layer()->setCornerRadius(8);
    }
    return button;
}

// The label and the image view are made here but are only added as subviews by refresh once the
// button is owned.
Button::Button()
    : titleLabel_(std::make_shared<Label>()), imageView_(std::make_shared<ImageView>()) {
    titleLabel_->setFont(graphics::Font::boldSystemFont(15));
    titleLabel_->setTextColor(Color::white());
    titleLabel_->setBackgroundColor(std::nullopt);
    titleLabel_->setTextAlignment(graphics::TextAlignment::Center);
    titleLabel_->setLineBreakMode(graphics::LineBreakMode::TailTruncation);
    imageView_->setContentMode(ContentMode::Center);
    setOpaque(false);
}

Button::Button(const Rect& frame) : Button() {
    setFrame(frame);
}

// Tries the exact state bits first and then the normal state. For highlighted | selected (1 | 4 =
// 5) with no entry at 5, the normal entry at 0 is used; a null result means neither exists.
template <class T>
const T* Button::lookup(const PerState<T>& values, unsigned state) {
    auto it = values.find(state);
    if (it == values.end()) it = values.find(ControlState::Normal);
    return it == values.end() ? nullptr : &it->second;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    // A nullopt title erases the entry, so the state falls back to the normal title again.
    if (title) {
        titles_[state] = std::move(*title);
    } else {
        titles_.erase(state);
    }
    refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    if (const auto* title = lookup(titles_, state)) return *title;
    return std::nullopt;
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color) {
        titleColors_[state] = *color;
    } else {
        titleColors_.erase(state);
    }
    refresh();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
    if (const auto* color = lookup(titleColors_, state)) return *color;
    return std::nullopt;
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
    if (const auto* color = lookup(titleShadowColors_, state)) return *color;
    return std::nullopt;
}

void Button::setImage(graphics::BitmapPtr image, unsigned state) {
    // A null image erases the entry rather than storing null, so lookup falls back to the normal
    // image.
    if (image) {
        images_[state] = std::move(image);
    } else {
        images_.erase(state);
    }
    refresh();
}

graphics::BitmapPtr Button::imageForState(unsigned state) const {
    const auto* image = lookup(images_, state);
    return image ? *image : nullptr;
}

void Button::setBackgroundImage(graphics::BitmapPtr image, unsigned state) {
    if (image) {
        backgroundImages_[state] = std::move(image);
    } else {
        backgroundImages_.erase(state);
    }
    refresh();
}

graphics::BitmapPtr Button::backgroundImageForState(unsigned state) const {
    const auto* image = lookup(backgroundImages_, state);
    return image ? *image : nullptr;
}

std::optional<std::string> Button::currentTitle() const {
    return titleForState(state());
}
std::optional<Color> Button::currentTitleColor() const {
    return titleColorForState(state());
}
graphics::BitmapPtr Button::currentImage() const {
    return imageForState(state());
}
graphics::BitmapPtr Button::currentBackgroundImage() const {
    return backgroundImageForState(state());
}

const std::shared_ptr<Label>& Button::titleLabel() {
    return titleLabel_;
}
const std::shared_ptr<ImageView>& Button::imageView() {
    return imageView_;
}

const graphics::Font& Button::font() const {
    return titleLabel_->font();
}

void Button::setFont(const graphics::Font& font) {
    titleLabel_->setFont(font);
    setNeedsLayout();
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::stateDidChange() {
    refresh();
}

// Covers the image and the background image; the title is dimmed separately in refresh.
bool Button::dimsImages() const {
    return !isEnabled() && adjustsImageWhenDisabled_;
}

void Button::refresh() {
    const unsigned current = state();
    const bool disabled = !isEnabled();
    auto title = currentTitle();
    titleLabel_->setText(title.value_or(""));
    Color titleColor = currentTitleColor().value_or(Color::white());
    // The title is dimmed only when the exact disabled state has no colour of its own. Disabled
    // alone is state 2: with no colour at 2, the normal colour at alpha 1 is shown at alpha 0.4.
    if (disabled && !titleColors_.count(current))
        titleColor = titleColor.withAlpha(titleColor.a * kDisabledAlpha);
    titleLabel_->setTextColor(titleColor);
    titleLabel_->setShadowColor(titleShadowColorForState(current));
    // An empty title counts as no title, so the label hides.
    titleLabel_->setHidden(!title || title->empty());
    imageView_->setImage(currentImage());
    imageView_->setHidden(!currentImage());
    // An image set for the exact current state is shown at full alpha even while disabled.
    imageView_->setAlpha(dimsImages() && !images_.count(current) ? kDisabledAlpha : 1);
    // The parts join the view tree once the button is owned (they cannot while it is made).
    if (!weak_from_this().expired()) {
        if (imageView_->image() && !imageView_->superview()) addSubview(imageView_);
        if (title && !titleLabel_->superview()) addSubview(titleLabel_);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// Measured on a single line with unlimited room, so this is the title's natural width before
// layoutSubviews narrows it.
Size Button::titleSize() const {
    const std::string& text = titleLabel_->text();
    if (text.empty()) return Size{};
    return text::sizeWithFont(text, titleLabel_->font(), Size{kUnlimited, kUnlimited},
                              titleLabel_->lineBreakMode(), 1);
}

// The proposed size is ignored. With a 20x20 image, a 60x18 title and insets of 5 all round this
// gives 90x30; a 100x40 background raises it to 110x50.
Size Button::sizeThatFits(Size) const {
    Size title = titleSize();
    auto image = currentImage();
    Size imageSize = image ? image->size() : Size{};
    float width = imageSize.width + title.width;
    float height = std::max(imageSize.height, title.height);
    if (auto background = currentBackgroundImage()) {
        width = std::max(width, background->size().width);
        height = std::max(height, background->size().height);
    }
    return Size{width + contentEdgeInsets_.left + contentEdgeInsets_.right,
                height + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

void Button::layoutSubviews() {
    Rect content = bounds().inset(contentEdgeInsets_);
    auto image = currentImage();
    Size imageSize = image ? image->size() : Size{};
    Size title = titleSize();
    // The title takes what the content width leaves next to the image, made larger by negative
    // title insets (as for a title set below its image) and smaller by positive ones.
    const float room =
        content.size.width - imageSize.width - titleEdgeInsets_.left - titleEdgeInsets_.right;
    title.width = std::max(0.0f, std::min(title.width, room));
    float total = imageSize.width + title.width;
    // The image and title are centred as one group; when room is small, total can exceed the
    // content width and x moves left of the content origin.
    float x = content.origin.x + (content.size.width - total) / 2;
    float midY = content.origin.y + content.size.height / 2;

    Rect imageRect(x, midY - imageSize.height / 2, imageSize.width, imageSize.height);
    // Insets shift the frame by half the difference of opposite sides; with left 10 and right 0
    // the image moves 5 to the right and keeps its size.
    imageRect = imageRect.offsetBy((imageEdgeInsets_.left - imageEdgeInsets_.right) / 2,
                                   (imageEdgeInsets_.top - imageEdgeInsets_.bottom) / 2);
    Rect titleRect(x + imageSize.width, midY - title.height / 2, title.width, title.height);
    titleRect = titleRect.offsetBy((titleEdgeInsets_.left - titleEdgeInsets_.right) / 2,
                                   (titleEdgeInsets_.top - titleEdgeInsets_.bottom) / 2);
    imageView_->setFrame(imageRect);
    titleLabel_->setFrame(titleRect);
}

void Button::drawRect(const Rect&) {
    auto background = currentBackgroundImage();
    auto context = graphics::GraphicsContext::current();
    // Nothing is drawn without a background image for the state or without a current graphics
    // context.
    if (!background || !context) return;
    const bool dim = dimsImages() && !backgroundImages_.count(state());
    if (dim) {
        // The alpha change is wrapped in save/restore so it does not leak into later drawing in
        // the same context.
        context->saveGState();
        context->setAlpha(context->alpha() * kDisabledAlpha);
    }
    context->drawImage(bounds(), background);
    if (dim) context->restoreGState();
}

std::string Button::description() const {
    auto title = currentTitle();
    return describe(title ? "title = '" + *title + "'" : std::string());
}

}  // namespace platform::ui
