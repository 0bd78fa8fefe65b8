#pragma once

#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/button.h"

namespace kalvani {

// The base of buttons styled from six values that a subclass answers. When it wakes from its
// interface file the button takes the height `buttonHeight`, the stretched images
// `imageName` (normal) and `pressedImageName` (highlighted) as backgrounds, the bold system
// font of `textSize`, and the title colours `textColor` (normal and highlighted) and
// `disabledTextColor` (disabled).
class CustomButton : public platform::ui::Button {
  public:
    using Button::Button;

    // The base class's wake-up, then the styling. A value the subclass does not answer stops
    // it with platform::Exception("error", "abstract method").
    void awakeFromNib() override;

    // Abstract: each throws platform::Exception("error", "abstract method") unless overridden.
    virtual float buttonHeight() const;
    virtual int textSize() const;
    // Image resources of the main bundle (see Bitmap::imageNamed).
    virtual std::string imageName() const;
    virtual std::string pressedImageName() const;
    virtual platform::graphics::Color textColor() const;
    virtual platform::graphics::Color disabledTextColor() const;

    std::string className() const override { return "CustomButton"; }
};

}  // namespace kalvani
