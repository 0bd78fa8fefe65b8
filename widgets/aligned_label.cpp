/*
 * Moves the label's standard text rectangle up or down inside its bounds according to a stored
 * alignment. Drawing goes through that same rectangle, so layout and drawing agree.
 */
#include "widgets/aligned_label.h"

namespace kalvani {

using platform::graphics::Rect;

void AlignedLabel::setVerticalAlignment(int alignment) {
    verticalAlignment_ = alignment;
    setNeedsDisplay();
}

Rect AlignedLabel::textRectForBounds(const Rect& bounds, int numberOfLines) const {
    const Rect text = standardTextRect(bounds, numberOfLines);
    const float x = bounds.origin.x;
    const float y = bounds.origin.y;
    const float w = text.size.width;
    const float h = text.size.height;
    switch (verticalAlignment_) {
        case Top:
            return Rect(x, y, w, h);
        case Middle:
            // Example: with bounds y 10 and height 100 and a text height of 40, middle gives y 40
            // and bottom gives y 70.
            return Rect(x, y + (bounds.size.height - h) / 2, w, h);
        case Bottom:
            return Rect(x, y + bounds.size.height - h, w, h);
        default:
            return bounds;
    }
}

void AlignedLabel::drawTextInRect(const Rect& rect) {
    Label::drawTextInRect(textRectForBounds(rect, numberOfLines()));
}

}  // namespace kalvani
