#pragma once

#include "platform/ui/label.h"

namespace kalvani {

// A label that places its text at the top, in the middle or at the bottom of its bounds.
class AlignedLabel : public platform::ui::Label {
  public:
    // Vertical alignments: 0 top (the initial value), 1 middle, 2 bottom.
    enum : int { Top = 0, Middle = 1, Bottom = 2 };

    using Label::Label;

    int verticalAlignment() const { return verticalAlignment_; }
    // Stores the value and asks for the label to be redrawn.
    void setVerticalAlignment(int alignment);

    // The standard text rectangle for the bounds and line limit (width w, height h), at the
    // bounds' x and moved down by the alignment: top y, middle y + (H - h) / 2 (not rounded),
    // bottom y + H - h, where y and H are the bounds'. Any other alignment answers the bounds.
    platform::graphics::Rect textRectForBounds(const platform::graphics::Rect& bounds,
                                               int numberOfLines) const override;
    // The standard drawing in textRectForBounds(rect, numberOfLines()).
    void drawTextInRect(const platform::graphics::Rect& rect) override;

    std::string className() const override { return "AlignedLabel"; }

  private:
    int verticalAlignment_ = Top;
};

}  // namespace kalvani
