/*
 * Shows one photo in an image view scaled by the page's zoom. setImage and setLoadingImage swap
 * the picture and put the zoom back to 1. setZoomScale clamps the scale into [1,
 * maximumZoomScale()] and tells the delegate when the value changes. The image view is added only
 * once the page is owned by a shared_ptr, and layoutSubviews keeps it filling the bounds.
 */
#include "platform/ui/photo_album_view_page.h"

#include <algorithm>

#include "platform/ui/image_view.h"

namespace platform::ui {

PhotoAlbumViewPage::PhotoAlbumViewPage() : PhotoAlbumViewPage(Rect()) {}

PhotoAlbumViewPage::PhotoAlbumViewPage(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    imageView_ = std::make_shared<ImageView>(Rect(Point{}, frame.size));
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
}

PhotoAlbumViewPage::~PhotoAlbumViewPage() = default;

void PhotoAlbumViewPage::ensureImageView() {
    // Returns early when the view is already added or the page is not yet owned by a shared_ptr,
    // as inside the constructor; layoutSubviews tries again.
    if (imageView_->superview() || weak_from_this().expired()) return;
    addSubview(imageView_);
}

void PhotoAlbumViewPage::setImage(graphics::BitmapPtr image, PhotoSize size) {
    ensureImageView();
    image_ = std::move(image);
    size_ = size;
    loading_ = false;
    imageView_->setImage(image_);
    setZoomScale(1);
}

void PhotoAlbumViewPage::setLoadingImage(graphics::BitmapPtr loadingImage) {
    ensureImageView();
    image_.reset();
    loading_ = true;
    imageView_->setImage(std::move(loadingImage));
    setZoomScale(1);
}

void PhotoAlbumViewPage::setZoomingAboveOriginalSizeEnabled(bool enabled) {
    zoomingAboveOriginalSize_ = enabled;
    // Reapplying the current scale clamps it to the new maximum, so turning the option off can
    // pull a zoom of 8 down to 4.
    setZoomScale(zoomScale_);
}

float PhotoAlbumViewPage::maximumZoomScale() const {
    float original = 1;
    const Size page = bounds().size;
    if (image_ && page.width > 0 && page.height > 0) {
        const Size size = image_->size();
        const float fit = std::min(page.width / size.width, page.height / size.height);
        // Example: a 2000x1000 image on a 500x500 page gives fit = min(0.25, 0.5) = 0.25 and
        // original = 4, or 8 with zooming above enabled. An image smaller than the page gives a
        // fit above 1, so original stays 1.
        if (fit > 0) original = std::max(1.0f, 1 / fit);
    }
    return zoomingAboveOriginalSize_ ? original * kZoomAboveOriginalFactor : original;
}

void PhotoAlbumViewPage::setZoomScale(float scale) {
    // The negated test also turns NaN into 1.
    if (!(scale >= 1)) scale = 1;
    scale = std::min(scale, maximumZoomScale());
    const bool changed = scale != zoomScale_;
    zoomScale_ = scale;
    // The transform is applied even when unchanged, so a new image view state always matches
    // zoomScale_.
    imageView_->setTransform(graphics::AffineTransform::scale(scale, scale));
    // The delegate hears only real changes; the album rechecks its paging lock then.
    if (changed)
        if (auto delegate = this->delegate()) delegate->photoAlbumViewPageDidZoom(*this);
}

void PhotoAlbumViewPage::resetPage() {
    setZoomScale(1);
}

void PhotoAlbumViewPage::layoutSubviews() {
    View::layoutSubviews();
    ensureImageView();
    imageView_->setFrame(bounds());
}

std::string PhotoAlbumViewPage::description() const {
    // Example result: "photo 3; image = 640x480".
    std::string extra = "photo " + std::to_string(pageIndex());
    if (loading_) {
        extra += "; loading";
    } else if (image_) {
        const Size size = image_->size();
        extra += "; image = " + std::to_string(static_cast<int>(size.width)) + "x" +
                 std::to_string(static_cast<int>(size.height));
    }
    return describe(extra);
}

}  // namespace platform::ui
