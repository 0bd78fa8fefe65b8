#pragma once

#include "platform/graphics/bitmap.h"
#include "platform/ui/view.h"

namespace platform::ui {

using graphics::BitmapPtr;

// A view that shows an image (drawn into its bounds by the content mode). User interaction is
// off unless set.
class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(const Rect& frame);
    // Sized to the image (frame (0, 0, image size)).
    explicit ImageView(BitmapPtr image);

    const BitmapPtr& image() const { return image_; }
    void setImage(BitmapPtr image);
    const BitmapPtr& highlightedImage() const { return highlightedImage_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // The image's size (zero without an image).
    Size sizeThatFits(Size size) const override;
    void setContentMode(ContentMode mode) override;
    // Where the image lands in the bounds for the content mode.
    Rect imageRect() const;

    // The image drawn into imageRect().
    void drawRect(const Rect& rect) override;

    std::string className() const override { return "UIImageView"; }
    std::string description() const override;

  private:
    BitmapPtr image_;
    BitmapPtr highlightedImage_;
    bool highlighted_ = false;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

}  // namespace platform::ui
