/*
 * Shows a bitmap in the view's bounds according to the content mode. imageRect and drawRect both
 * pick the highlighted image when highlighted and one is set, else the normal one, so the drawn
 * image lands in the rect computed for it. The setters that change what is shown, or how, ask for
 * a redraw.
 */
#include "platform/ui/image_view.h"

#include <algorithm>

#include "platform/graphics/graphics_context.h"

namespace platform::ui {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(BitmapPtr image) : ImageView() {
    // A null image keeps the default frame.
    if (image) setFrame(Rect(Point{}, image->size()));
    image_ = std::move(image);
}

void ImageView::setImage(BitmapPtr image) {
    image_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode) {
    View::setContentMode(mode);
    setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{};
}

Rect ImageView::imageRect() const {
    const BitmapPtr& shown = (highlighted_ && highlightedImage_) ? highlightedImage_ : image_;
    Rect b = bounds();
    if (!shown) return b;
    Size s = shown->size();
    float bw = b.size.width, bh = b.size.height;
    switch (contentMode()) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // A non-positive image dimension would divide by zero, so the whole bounds are
            // answered.
            if (s.width <= 0 || s.height <= 0) return b;
            float sx = bw / s.width, sy = bh / s.height;
            // Example: bounds 200x100 with a 50x50 image give sx 4 and sy 2. Fit scales by 2, to
            // 100x100 at x 50. Fill scales by 4, to 200x200 at y -50, spilling over the top and
            // bottom.
            float scale =
                contentMode() == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            float w = s.width * scale, h = s.height * scale;
            return Rect(b.origin.x + (bw - w) / 2, b.origin.y + (bh - h) / 2, w, h);
        }
        default:
            break;
    }
    // Other modes keep the image's own size, centred by default, and the cases below pin an edge
    // or a corner. For example, bounds 100 wide with an image 40 wide give x = origin + 60 for
    // Right; an image larger than the bounds gets a negative offset.
    float x = b.origin.x + (bw - s.width) / 2;
    float y = b.origin.y + (bh - s.height) / 2;
    switch (contentMode()) {
        case ContentMode::Top:
            y = b.origin.y;
            break;
        case ContentMode::Bottom:
            y = b.origin.y + bh - s.height;
            break;
        case ContentMode::Left:
            x = b.origin.x;
            break;
        case ContentMode::Right:
            x = b.origin.x + bw - s.width;
            break;
        case ContentMode::TopLeft:
            x = b.origin.x;
            y = b.origin.y;
            break;
        case ContentMode::TopRight:
            x = b.origin.x + bw - s.width;
            y = b.origin.y;
            break;
        case ContentMode::BottomLeft:
            x = b.origin.x;
            y = b.origin.y + bh - s.height;
            break;
        case ContentMode::BottomRight:
            x = b.origin.x + bw - s.width;
            y = b.origin.y + bh - s.height;
            break;
        default:
            break;
    }
    return Rect(x, y, s.width, s.height);
}

void ImageView::drawRect(const Rect&) {
    const BitmapPtr& shown = (highlighted_ && highlightedImage_) ? highlightedImage_ : image_;
    auto context = graphics::GraphicsContext::current();
    // Without a current graphics context nothing is drawn.
    if (!shown || !context) return;
    context->drawImage(imageRect(), shown);
}

std::string ImageView::description() const {
    // Describes only the normal image, its size truncated to whole numbers.
    if (!image_) return describe("image = none");
    Size s = image_->size();
    return describe("image = " + std::to_string(static_cast<int>(s.width)) + "x" +
                    std::to_string(static_cast<int>(s.height)));
}

}  // namespace platform::ui
