#pragma once

#include "platform/ui/button.h"

namespace kalvani {

// A button whose background images (set in its interface file) stretch: the top cap is half the
// image's height, and the `tag` chooses the column that stretches: tag > 0 the last one
// (left cap = width - 1), tag < 0 the second (left cap 1), tag 0 the middle (left cap = half the
// width). Halves round away from zero.
class ButtonWithBackground : public platform::ui::Button {
  public:
    using Button::Button;

    // prepareButtonImages.
    void awakeFromNib() override;
    // prepareImageforState for normal, highlighted and selected, in that order.
    void prepareButtonImages();
    // Replaces the background image the button gives for `state` (its own, or the normal one)
    // with a stretchable copy; nothing changes when there is none.
    void prepareImageforState(unsigned state);

    std::string className() const override { return "ButtonWithBackground"; }
};

}  // namespace kalvani
