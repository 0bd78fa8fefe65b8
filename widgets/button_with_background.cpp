/*
 * When the button is loaded from its interface file, each background image it has is turned into a
 * stretchable one, with caps chosen by the button's tag.
 */
#include "widgets/button_with_background.h"

#include <cmath>

namespace kalvani {

using platform::ui::ControlState;

void ButtonWithBackground::awakeFromNib() {
    prepareButtonImages();
}

void ButtonWithBackground::prepareButtonImages() {
    prepareImageforState(ControlState::Normal);
    prepareImageforState(ControlState::Highlighted);
    prepareImageforState(ControlState::Selected);
}

void ButtonWithBackground::prepareImageforState(unsigned state) {
    auto image = backgroundImageForState(state);
    if (!image) return;
    const auto size = image->size();
    const int topCap = static_cast<int>(std::lround(size.height / 2));
    int leftCap = 0;
    if (tag() > 0) {
        // Example: a 30-point-wide image with tag 1 gets a left cap of 29, so only the last column
        // stretches; with tag 0 it gets 15.
        leftCap = static_cast<int>(size.width - 1);
    } else if (tag() < 0) {
        leftCap = 1;
    } else {
        leftCap = static_cast<int>(std::lround(size.width / 2));
    }
    setBackgroundImage(image->stretchableImageWithLeftCapWidth(leftCap, topCap), state);
}

}  // namespace kalvani
