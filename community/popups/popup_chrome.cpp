/*
 * Builds the shared look of the settings popups in code. makePopupBar assembles a bar with the
 * navigation picture behind it, a centred title and a back button that calls the supplied
 * callback. The label helpers give body text, links and headings a common font, colour and
 * resizing. makePopupLink and makePopupHeading start from makePopupText and then override its
 * colour, font or line count, so changes to the base style reach all three. Every view is created
 * through the load context that the interface-file builder passes in.
 */
#include "community/popups/popup_chrome.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/button.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::Button;
using platform::ui::ControlState;

constexpr float kTitleFontSize = 20;
constexpr float kTitleGrey = 117.0f / 255.0f;
constexpr float kBackFontSize = 14;
constexpr float kBackLeft = 5;
constexpr float kBackTop = 7;
constexpr float kBackWidth = 70;
constexpr float kBackHeight = 31;
// The title is inset this much on each side, which clears the back button (5 + 70 = 75 points); on
// a 320-point bar the title is 160 points wide.
constexpr float kTitleInset = 80;

const Color kTextColor = Color::fromBytes(60, 60, 64);
const Color kLinkColor = Color::fromBytes(30, 90, 170);

}  // namespace

std::pair<std::shared_ptr<PopupBar>, std::shared_ptr<platform::ui::ImageView>> makePopupBar(
    platform::ui::InterfaceLoadContext& context, const std::string& title,
    std::function<void()> back) {
    // The bar is built at the design width and stretches horizontally; its height stays at
    // kPopupBarHeight.
    auto bar = context.make<PopupBar>(Rect(0, 0, kPopupWidth, kPopupBarHeight));
    bar->setAutoresizingMask(Autoresizing::FlexibleWidth);
    // The picture fills the bar and resizes with it in both directions.
    auto picture = context.make<platform::ui::ImageView>(bar->bounds());
    picture->setImage(Bitmap::imageNamed("navbar"));
    picture->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    bar->addSubview(picture);

    auto label = context.make<platform::ui::Label>(
        Rect(kTitleInset, 0, kPopupWidth - 2 * kTitleInset, kPopupBarHeight));
    label->setText(title);
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::boldSystemFont(kTitleFontSize));
    // Long titles shrink to fit the 160-point width instead of being cut off.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextColor(Color::fromWhite(kTitleGrey, 1));
    label->setShadowColor(Color::white());
    label->setShadowOffset({0, 1});
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setAutoresizingMask(Autoresizing::FlexibleWidth);
    bar->addSubview(label);

    auto button = context.make<Button>(Rect(kBackLeft, kBackTop, kBackWidth, kBackHeight));
    // The normal and pressed states take separate images.
    button->setBackgroundImage(utils::stretchableImageByWidth(Bitmap::imageNamed("back")),
                               ControlState::Normal);
    button->setBackgroundImage(utils::stretchableImageByWidth(Bitmap::imageNamed("back_pressed")),
                               ControlState::Highlighted);
    button->setTitle(std::string("Назад"), ControlState::Normal);
    button->setTitleColor(Color::fromWhite(kTitleGrey, 1), ControlState::Normal);
    button->setFont(Font::boldSystemFont(kBackFontSize));
    button->setContentEdgeInsets({-1, 5, 0, 0});
    // The callback is moved into the action; if it is an empty std::function, a tap would throw
    // std::bad_function_call.
    button->addAction([back = std::move(back)](platform::ui::Control&) { back(); },
                      platform::ui::ControlEvent::TouchUpInside);
    bar->addSubview(button);
    // The picture is returned alongside the bar so the caller can reach it.
    return {bar, picture};
}

std::shared_ptr<platform::ui::Label> makePopupText(platform::ui::InterfaceLoadContext& context,
                                                   const Rect& frame, const std::string& text,
                                                   float fontSize) {
    auto label = context.make<platform::ui::Label>(frame);
    label->setText(text);
    label->setFont(Font::systemFont(fontSize));
    label->setTextColor(kTextColor);
    label->setBackgroundColor(Color::clear());
    // Zero removes the line limit, so the text wraps onto as many lines as it needs.
    label->setNumberOfLines(0);
    label->setAutoresizingMask(Autoresizing::FlexibleWidth);
    return label;
}

std::shared_ptr<platform::ui::Label> makePopupLink(platform::ui::InterfaceLoadContext& context,
                                                   const Rect& frame, const std::string& text) {
    // Links are 15-point text on one line with touches enabled, so a gesture recognizer added
    // later receives taps.
    auto label = makePopupText(context, frame, text, 15);
    label->setTextColor(kLinkColor);
    label->setNumberOfLines(1);
    label->setUserInteractionEnabled(true);
    return label;
}

std::shared_ptr<platform::ui::Label> makePopupHeading(platform::ui::InterfaceLoadContext& context,
                                                      const Rect& frame, const std::string& text) {
    auto label = makePopupText(context, frame, text, 13);
    // The font is replaced afterwards because makePopupText always sets the regular system font.
    label->setFont(Font::boldSystemFont(13));
    label->setNumberOfLines(1);
    return label;
}

}  // namespace kalvani
