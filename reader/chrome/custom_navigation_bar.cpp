/*
 * Draws the reading screens' navigation bar and builds its title label and back button.
 * awakeFromNib loads the background bitmaps, drawRect picks one by the current orientation, and
 * layoutSubviews centres the title label that setTitleFromNavigationItem made last. A back
 * button's tap goes through back() to the bar's delegate, which pops one screen when it is a
 * CustomNavigationController.
 */
#include "reader/chrome/custom_navigation_bar.h"

#include <cmath>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/bar_button_item.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ControlState;
using platform::ui::InterfaceOrientation;

constexpr float kTitleFontSize = 20;
// Grey levels are given on the 0...255 scale and divided to a fraction: 117/255 is about 0.46.
constexpr float kTitleGrey = 117.0f / 255.0f;
constexpr float kBackFontSize = 14;
constexpr float kBackHighlightedGrey = 128.0f / 255.0f;
constexpr float kBackWidth = 70;
// Back button size in points; the landscape height is used only with a phone's landscape images.
constexpr float kBackHeight = 31;
constexpr float kBackLandscapeHeight = 25;
constexpr const char* kBackTitle = "Назад";

}  // namespace

CustomNavigationBar::CustomNavigationBar() = default;

CustomNavigationBar::CustomNavigationBar(const Rect& frame) : NavigationBar(frame) {}

void CustomNavigationBar::awakeFromNib() {
    NavigationBar::awakeFromNib();
    backgroundImage_ = platform::graphics::Bitmap::imageNamed("navbar");
    // A tablet draws the same bitmap in both orientations, so no landscape bitmap is loaded there.
    backgroundImageLandscape_ = utils::isTabletIdiom()
                                    ? backgroundImage_
                                    : platform::graphics::Bitmap::imageNamed("navbar_landscape");
}

void CustomNavigationBar::drawRect(const Rect&) {
    const auto& image = utils::landscape() ? backgroundImageLandscape_ : backgroundImage_;
    // A bitmap that failed to load leaves the bar's background undrawn.
    if (image) image->drawInRect(Rect(0, 0, bounds().size.width, bounds().size.height));
}

void CustomNavigationBar::layoutSubviews() {
    NavigationBar::layoutSubviews();
    // There is nothing to centre until setTitleFromNavigationItem has made a label, or while that
    // label has no superview.
    if (!customTitle_) return;
    const auto superview = customTitle_->superview();
    if (!superview) return;
    // A 320-point superview and a 200-point label give a left edge of 60; with 321 and 200 it is
    // round(60.5) = 61.
    utils::setLeft(*customTitle_,
                   std::round((utils::width(*superview) - utils::width(*customTitle_)) / 2));
}

std::shared_ptr<platform::ui::Label> CustomNavigationBar::createCustomTitle() const {
    auto label = std::make_shared<platform::ui::Label>(bounds());
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::boldSystemFont(kTitleFontSize));
    label->setTextColor(Color::fromWhite(kTitleGrey, 1));
    label->setShadowColor(Color::fromWhite(1, 1));
    label->setShadowOffset({0, 1});
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    return label;
}

std::shared_ptr<Button> CustomNavigationBar::createCustomBackButtonForOrientation(
    InterfaceOrientation orientation) {
    // Only a phone switches to the shorter landscape look; a tablet keeps the portrait images in
    // every orientation.
    const bool landscapeLook = platform::ui::isLandscape(orientation) && !utils::isTabletIdiom();
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    const auto image = [&](const char* portrait, const char* landscape) {
        return utils::stretchableImageByWidth(
            platform::graphics::Bitmap::imageNamed(landscapeLook ? landscape : portrait));
    };
    button->setBackgroundImage(image("back", "back_landscape"), ControlState::Normal);
    button->setBackgroundImage(image("back_pressed", "back_pressed_landscape"),
                               ControlState::Highlighted);
    button->setTitle(kBackTitle, ControlState::Normal);
    button->setTitleColor(Color::fromWhite(kTitleGrey, 1), ControlState::Normal);
    button->setTitleColor(Color::fromWhite(kBackHighlightedGrey, 1), ControlState::Highlighted);
    button->setFont(Font::boldSystemFont(kBackFontSize));
    button->setAutoresizingMask(platform::ui::Autoresizing::FlexibleLeftMargin);
    button->setContentEdgeInsets({-1, 5, 0, 0});
    button->setFrame(Rect(0, 0, kBackWidth, landscapeLook ? kBackLandscapeHeight : kBackHeight));
    // shared_from_this needs the bar to be held by a shared_ptr when the button is made. The
    // action holds the bar weakly, so the button does not keep its bar alive, and a tap after the
    // bar is gone does nothing.
    std::weak_ptr<CustomNavigationBar> weak =
        std::static_pointer_cast<CustomNavigationBar>(shared_from_this());
    button->addAction(
        [weak](platform::ui::Control&) {
            if (auto bar = weak.lock()) bar->back();
        },
        platform::ui::ControlEvent::TouchUpInside);
    return button;
}

void CustomNavigationBar::setTitleFromNavigationItem(platform::ui::NavigationItem& item,
                                                     bool showBack,
                                                     InterfaceOrientation orientation) {
    // Each call makes a new label and replaces the one layoutSubviews centres; an item without a
    // title gets an empty label.
    customTitle_ = createCustomTitle();
    customTitle_->setText(item.title().value_or(""));
    item.setTitleView(customTitle_);
    // Without showBack, whatever left button the item already has stays.
    if (showBack) {
        item.setLeftBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
            createCustomBackButtonForOrientation(orientation)));
    }
}

void CustomNavigationBar::back() {
    // A delegate that is not a CustomNavigationController makes the tap do nothing.
    auto controller = std::dynamic_pointer_cast<CustomNavigationController>(delegate());
    if (controller) controller->goBack();
}

}  // namespace kalvani
