#pragma once

#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/paging_scroll_view.h"

namespace platform::ui {

class ImageView;
class PhotoAlbumViewPage;

// The sizes in which a photo album knows its photos.
enum class PhotoSize { Thumbnail, Original };

class PhotoAlbumViewPageDelegate {
  public:
    virtual ~PhotoAlbumViewPageDelegate() = default;
    // The page's zoom scale changed.
    virtual void photoAlbumViewPageDidZoom(PhotoAlbumViewPage&) {}
};

// One page of a photo album: a zoomable photo. The image fits the page (aspect fit) at zoom
// scale 1; zooming goes up to the scale at which the image shows at its own size (at least 1),
// or kZoomAboveOriginalFactor times that when zooming above the image's own size is enabled.
// While the photo is being fetched the page shows the album's loading image.
//
// Pages are reused under their class's name (kReuseIdentifier). Main thread only; the delegate
// is weak.
class PhotoAlbumViewPage : public View, public PagingScrollViewPage {
  public:
    static constexpr const char* kReuseIdentifier = "PhotoAlbumViewPage";
    static constexpr float kZoomAboveOriginalFactor = 2;

    PhotoAlbumViewPage();
    explicit PhotoAlbumViewPage(const Rect& frame);
    ~PhotoAlbumViewPage() override;

    std::string reuseIdentifier() const override { return kReuseIdentifier; }

    std::shared_ptr<PhotoAlbumViewPageDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PhotoAlbumViewPageDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Shows a photo; the zoom returns to 1.
    void setImage(graphics::BitmapPtr image, PhotoSize size);
    // Shows the loading image until setImage.
    void setLoadingImage(graphics::BitmapPtr loadingImage);
    // The photo shown (nullptr while loading or empty).
    const graphics::BitmapPtr& image() const { return image_; }
    PhotoSize photoSize() const { return size_; }
    bool isLoading() const { return loading_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    bool isZoomingAboveOriginalSizeEnabled() const { return zoomingAboveOriginalSize_; }
    void setZoomingAboveOriginalSizeEnabled(bool enabled);
    float zoomScale() const { return zoomScale_; }
    // Clamped to [1, maximumZoomScale()].
    void setZoomScale(float scale);
    float maximumZoomScale() const;

    // Zooms out.
    void resetPage() override;

    void layoutSubviews() override;
    std::string className() const override { return "PhotoAlbumViewPage"; }
    // Adds "photo N" and "loading" or the image size.
    std::string description() const override;

  private:
    void ensureImageView();

    std::weak_ptr<PhotoAlbumViewPageDelegate> delegate_;
    std::shared_ptr<ImageView> imageView_;
    graphics::BitmapPtr image_;
    PhotoSize size_ = PhotoSize::Original;
    bool loading_ = false;
    bool zoomingAboveOriginalSize_ = false;
    float zoomScale_ = 1;
};

using PhotoAlbumViewPagePtr = std::shared_ptr<PhotoAlbumViewPage>;

}  // namespace platform::ui
