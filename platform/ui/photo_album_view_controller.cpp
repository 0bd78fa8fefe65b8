/*
 * Builds the photo viewer's root view: a PhotoAlbumView filling it, with the controller as its
 * paging delegate, and the thumbnail strip pinned to the bottom edge. The accessors load the view
 * first, so these members are set when read. The chrome refreshes when the view appears and after
 * each page change. viewDidUnload drops both subviews so the next load builds new ones.
 */
#include "platform/ui/photo_album_view_controller.h"

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/photo_album_view.h"

namespace platform::ui {

namespace {

constexpr float kThumbnailStripHeight = 60;

}  // namespace

PhotoAlbumViewThumbnailStrip::PhotoAlbumViewThumbnailStrip() {
    // The strip starts hidden, and nothing in the controller shows it.
    setHidden(true);
}

void PhotoAlbumViewThumbnailStrip::didLoadThumbnail(graphics::BitmapPtr image, int photoIndex) {
    // A null thumbnail leaves any stored one in place; a new image for the same index replaces the
    // old one.
    if (image) thumbnails_[photoIndex] = std::move(image);
}

graphics::BitmapPtr PhotoAlbumViewThumbnailStrip::thumbnailAtIndex(int photoIndex) const {
    auto found = thumbnails_.find(photoIndex);
    return found == thumbnails_.end() ? nullptr : found->second;
}

PhotoAlbumViewController::PhotoAlbumViewController() = default;

PhotoAlbumViewController::~PhotoAlbumViewController() = default;

const std::shared_ptr<PhotoAlbumView>& PhotoAlbumViewController::photoAlbumView() {
    // Called only so that it loads the view when needed, which runs loadView and sets albumView_.
    view();
    return albumView_;
}

const std::shared_ptr<PhotoAlbumViewThumbnailStrip>& PhotoAlbumViewController::thumbnailStrip() {
    view();
    return thumbnailStrip_;
}

void PhotoAlbumViewController::loadView() {
    const Rect frame = defaultViewFrame();
    auto root = std::make_shared<View>(frame);
    root->setBackgroundColor(Color::black());
    root->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

    // The frame is in the root's own coordinates with a zero origin, so the album fills the root.
    albumView_ = std::make_shared<PhotoAlbumView>(Rect(Point{}, frame.size));
    albumView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // shared_from_this requires the controller to be owned by a shared_ptr by the time its view
    // loads.
    std::shared_ptr<PagingScrollViewDelegate> self =
        std::static_pointer_cast<PhotoAlbumViewController>(shared_from_this());
    albumView_->setDelegate(self);
    root->addSubview(albumView_);

    thumbnailStrip_ = std::make_shared<PhotoAlbumViewThumbnailStrip>();
    // Example: on a frame 480 high, the strip spans y 420 to 480; FlexibleTopMargin keeps it on
    // the bottom edge as the height changes.
    thumbnailStrip_->setFrame(Rect(0, frame.size.height - kThumbnailStripHeight, frame.size.width,
                                   kThumbnailStripHeight));
    thumbnailStrip_->setAutoresizingMask(Autoresizing::FlexibleWidth |
                                         Autoresizing::FlexibleTopMargin);
    root->addSubview(thumbnailStrip_);

    setView(root);
}

void PhotoAlbumViewController::viewDidUnload() {
    // Dropping both means the accessors load fresh views rather than hand back ones from the
    // unloaded hierarchy.
    albumView_.reset();
    thumbnailStrip_.reset();
    ViewController::viewDidUnload();
}

void PhotoAlbumViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The photos show on black: so does the bar over them.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setBarStyle(BarStyle::Black);
    // Runs on every appearance, not only the first.
    refreshChromeState();
}

void PhotoAlbumViewController::pagingScrollViewDidChangePages(PagingScrollView&) {
    refreshChromeState();
}

}  // namespace platform::ui
