#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/paging_scroll_view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class PhotoAlbumView;

// The strip of thumbnails that goes with an album: it keeps the thumbnails handed to it. The
// controller keeps it hidden.
class PhotoAlbumViewThumbnailStrip : public View {
  public:
    PhotoAlbumViewThumbnailStrip();

    void didLoadThumbnail(graphics::BitmapPtr image, int photoIndex);
    // nullptr when none arrived for the index.
    graphics::BitmapPtr thumbnailAtIndex(int photoIndex) const;
    // Forgets every thumbnail (the album was reloaded).
    void reloadData() { thumbnails_.clear(); }

    std::string className() const override { return "PhotoAlbumViewThumbnailStrip"; }

  private:
    std::map<int, graphics::BitmapPtr> thumbnails_;
};

// The photo viewer's controller base: its view holds a PhotoAlbumView filling it and the
// (hidden) thumbnail strip; it is the album's delegate and refreshes its chrome (title,
// buttons: refreshChromeState, which subclasses extend) after every page change and when it
// appears. When it appears in a navigation controller, that controller's bar turns Black.
//
// Main thread only.
class PhotoAlbumViewController : public ViewController, public PagingScrollViewDelegate {
  public:
    PhotoAlbumViewController();
    ~PhotoAlbumViewController() override;

    // Both load the view when needed.
    const std::shared_ptr<PhotoAlbumView>& photoAlbumView();
    const std::shared_ptr<PhotoAlbumViewThumbnailStrip>& thumbnailStrip();

    void loadView() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;

    // Brings the chrome up to date with the album; the base has nothing to update.
    virtual void refreshChromeState() {}

    void pagingScrollViewDidChangePages(PagingScrollView&) override;

  private:
    std::shared_ptr<PhotoAlbumView> albumView_;
    std::shared_ptr<PhotoAlbumViewThumbnailStrip> thumbnailStrip_;
};

using PhotoAlbumViewControllerPtr = std::shared_ptr<PhotoAlbumViewController>;

}  // namespace platform::ui
