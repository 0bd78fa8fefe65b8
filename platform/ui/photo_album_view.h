#pragma once

#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/paging_scroll_view.h"
#include "platform/ui/photo_album_view_page.h"

namespace platform::ui {

class PhotoAlbumView;

// What a data source answers for a photo.
struct PhotoAlbumImage {
    // The image, or nullptr (while it loads, or when there is none).
    graphics::BitmapPtr image;
    // The size of `image` (a source may answer another size than the one asked for).
    PhotoSize size = PhotoSize::Original;
    // The image is being fetched; the source will hand it over with didLoadPhoto.
    bool isLoading = false;
};

// The pages of the album are the data source's (PagingScrollViewDataSource: the page count
// and a page view for an index, usually a reused PhotoAlbumViewPage); the photos too.
class PhotoAlbumViewDataSource : public PagingScrollViewDataSource {
  public:
    // The photo of the index in `size`, asked for each PhotoAlbumViewPage when it is shown.
    virtual PhotoAlbumImage imageForPhotoAtIndex(PhotoAlbumView& albumView, int photoIndex,
                                                 PhotoSize size) = 0;
    // The page of a photo that was still loading left the view: stop fetching it. Optional.
    virtual void stopLoadingPhotoAtIndex(PhotoAlbumView& /*albumView*/, int /*photoIndex*/) {}
};

// The photo viewer's album: a paging view of zoomable photo pages (PhotoAlbumViewPage). When a
// photo page is shown it asks the data source for the photo in the original size, and shows
// the loading image while the photo is being fetched; the source hands the photo over later
// with didLoadPhoto. A loading page that leaves the view makes the album ask the source to stop
// loading it.
//
// The delegate (PagingScrollViewDelegate) hears of every page change. Main thread only.
class PhotoAlbumView : public PagingScrollView, public PhotoAlbumViewPageDelegate {
  public:
    PhotoAlbumView();
    explicit PhotoAlbumView(const Rect& frame);
    ~PhotoAlbumView() override;

    // A plain grey picture (the component's own artwork).
    static graphics::BitmapPtr defaultLoadingImage();

    // The data source seen as a photo source (nullptr when it is not one).
    std::shared_ptr<PhotoAlbumViewDataSource> photoDataSource() const;

    // Shown on pages whose photo loads; defaultLoadingImage() unless set.
    const graphics::BitmapPtr& loadingImage() const { return loadingImage_; }
    void setLoadingImage(graphics::BitmapPtr image);

    // Whether photo pages may zoom past the image's own size (off unless set). Pages made by
    // the data source take this value from it.
    bool isZoomingAboveOriginalSizeEnabled() const { return zoomingAboveOriginalSize_; }
    void setZoomingAboveOriginalSizeEnabled(bool enabled) { zoomingAboveOriginalSize_ = enabled; }

    // The data source's photo of the index arrived: a visible page of that photo shows it,
    // unless it already shows the original and this is a thumbnail.
    void didLoadPhoto(graphics::BitmapPtr image, int photoIndex, PhotoSize size);

    // A zoomed-in centre page keeps the album from paging until it zooms out again.
    void photoAlbumViewPageDidZoom(PhotoAlbumViewPage& page) override;

    std::string className() const override { return "PhotoAlbumView"; }

  protected:
    void updateVisiblePages() override;
    void preparePageForDisplay(const ViewPtr& page, int pageIndex) override;
    void recyclePage(const ViewPtr& page) override;

  private:
    void updatePagingLock();

    graphics::BitmapPtr loadingImage_;
    bool zoomingAboveOriginalSize_ = false;
};

using PhotoAlbumViewPtr = std::shared_ptr<PhotoAlbumView>;

}  // namespace platform::ui
