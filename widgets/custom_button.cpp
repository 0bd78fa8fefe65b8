/*
 * Styles a button from values its subclass supplies. awakeFromNib reads the height, two image
 * names, the text size and two colours through virtual calls. The base versions throw, so a
 * subclass must override all six before the button wakes from its interface file.
 */
#include "widgets/custom_button.h"

#include <cmath>

#include "platform/foundation/exception.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/ui/label.h"
#include "widgets/ui_utils.h"

namespace kalvani {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::ui::ControlState;

namespace {

// [[noreturn]] lets the abstract methods below end without a return statement.
[[noreturn]] void abstractMethod() {
    throw platform::Exception("error", "abstract method");
}

}  // namespace

void CustomButton::awakeFromNib() {
    Button::awakeFromNib();

    // The height is set after the base wake-up, so it overrides whatever height the interface file
    // gave.
    utils::setHeight(*this, buttonHeight());

    auto image = Bitmap::imageNamed(imageName());
    auto pressedImage = Bitmap::imageNamed(pressedImageName());
    // Both stretch by the first image's caps: half its height as the left cap, no top cap.
    const int leftCap = image ? static_cast<int>(std::lround(image->size().height / 2)) : 0;
    // With no normal image the pressed image gets a cap of 0. A missing image is still passed on
    // to setBackgroundImage as a null pointer.
    if (image) image = image->stretchableImageWithLeftCapWidth(leftCap, 0);
    if (pressedImage) pressedImage = pressedImage->stretchableImageWithLeftCapWidth(leftCap, 0);
    setBackgroundImage(image, ControlState::Normal);
    setBackgroundImage(pressedImage, ControlState::Highlighted);

    titleLabel()->setFont(platform::graphics::Font::boldSystemFont(static_cast<float>(textSize())));

    setTitleColor(textColor(), ControlState::Normal);
    setTitleColor(textColor(), ControlState::Highlighted);
    setTitleColor(disabledTextColor(), ControlState::Disabled);
}

float CustomButton::buttonHeight() const {
    abstractMethod();
}
int CustomButton::textSize() const {
    abstractMethod();
}
std::string CustomButton::imageName() const {
    abstractMethod();
}
std::string CustomButton::pressedImageName() const {
    abstractMethod();
}
Color CustomButton::textColor() const {
    abstractMethod();
}
Color CustomButton::disabledTextColor() const {
    abstractMethod();
}

}  // namespace kalvani
