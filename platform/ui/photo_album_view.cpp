/*
 * Joins a paging scroll view to a photo data source. When a page is prepared, the album asks the
 * source for the original-size photo and shows that photo, the loading image or nothing. Photos
 * that finish loading later come back through didLoadPhoto, and recycling a page that is still
 * loading asks the source to stop. Paging is locked while the centre page is zoomed; this is
 * rechecked after each zoom and each update of the visible pages.
 */
#include "platform/ui/photo_album_view.h"

#include <cstdint>
#include <vector>

namespace platform::ui {

PhotoAlbumView::PhotoAlbumView() : PhotoAlbumView(Rect()) {}

PhotoAlbumView::PhotoAlbumView(const Rect& frame)
    : PagingScrollView(frame), loadingImage_(defaultLoadingImage()) {
    setBackgroundColor(Color::black());
}

PhotoAlbumView::~PhotoAlbumView() = default;

graphics::BitmapPtr PhotoAlbumView::defaultLoadingImage() {
    // Built on the first call and shared by every album: a 32-by-32 grey bitmap with four bytes
    // per pixel.
    static const graphics::BitmapPtr image = [] {
        constexpr int kSide = 32;
        std::vector<std::uint8_t> pixels;
        pixels.reserve(kSide * kSide * 4);
        for (int i = 0; i < kSide * kSide; ++i) pixels.insert(pixels.end(), {128, 128, 128, 255});
        return graphics::Bitmap::withPixels(kSide, kSide, std::move(pixels));
    }();
    return image;
}

std::shared_ptr<PhotoAlbumViewDataSource> PhotoAlbumView::photoDataSource() const {
    return std::dynamic_pointer_cast<PhotoAlbumViewDataSource>(dataSource());
}

void PhotoAlbumView::setLoadingImage(graphics::BitmapPtr image) {
    loadingImage_ = std::move(image);
    // Only visible pages that are still loading pick up the new image; later pages get
    // loadingImage_ in preparePageForDisplay.
    for (const ViewPtr& view : visiblePages()) {
        auto* page = dynamic_cast<PhotoAlbumViewPage*>(view.get());
        if (page && page->isLoading()) page->setLoadingImage(loadingImage_);
    }
}

void PhotoAlbumView::didLoadPhoto(graphics::BitmapPtr image, int photoIndex, PhotoSize size) {
    auto* page = dynamic_cast<PhotoAlbumViewPage*>(pageViewAtIndex(photoIndex).get());
    // A photo for an index with no photo page currently held is dropped, as is a null image.
    if (!page || !image) return;
    // A late thumbnail must not replace an original already shown; over a loading page or another
    // thumbnail it is shown.
    if (size == PhotoSize::Thumbnail && !page->isLoading() && page->image() &&
        page->photoSize() == PhotoSize::Original)
        return;
    page->setImage(std::move(image), size);
}

void PhotoAlbumView::photoAlbumViewPageDidZoom(PhotoAlbumViewPage&) {
    updatePagingLock();
}

void PhotoAlbumView::updatePagingLock() {
    auto* centre = dynamic_cast<PhotoAlbumViewPage*>(pageViewAtIndex(centerPageIndex()).get());
    // Paging stays on when no photo page sits at the centre. Since setZoomScale never goes below
    // 1, only an unzoomed page gives exactly 1.
    scrollView()->setScrollEnabled(!centre || centre->zoomScale() <= 1);
}

void PhotoAlbumView::updateVisiblePages() {
    // The base update runs first, so the lock checks the page that is now at the centre.
    PagingScrollView::updateVisiblePages();
    updatePagingLock();
}

void PhotoAlbumView::preparePageForDisplay(const ViewPtr& view, int pageIndex) {
    PagingScrollView::preparePageForDisplay(view, pageIndex);
    auto* page = dynamic_cast<PhotoAlbumViewPage*>(view.get());
    if (!page) return;
    auto source = photoDataSource();
    // Without a photo source the page is shown empty.
    const PhotoAlbumImage photo =
        source ? source->imageForPhotoAtIndex(*this, pageIndex, PhotoSize::Original)
               : PhotoAlbumImage{};
    if (photo.image)
        page->setImage(photo.image, photo.size);
    else if (photo.isLoading)
        page->setLoadingImage(loadingImage_);
    else
        page->setImage(nullptr, PhotoSize::Original);
}

void PhotoAlbumView::recyclePage(const ViewPtr& view) {
    auto* page = dynamic_cast<PhotoAlbumViewPage*>(view.get());
    // Only pages still loading make the source stop, and this happens before the page goes to the
    // base recycler.
    if (page && page->isLoading())
        if (auto source = photoDataSource())
            source->stopLoadingPhotoAtIndex(*this, page->pageIndex());
    PagingScrollView::recyclePage(view);
}

}  // namespace platform::ui
