#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/photo_album_view.h"
#include "reader/gallery/network_photo_album_view_controller.h"

namespace kalvani {

// The images of one article, full screen, one at a time: paging, zooming, the position as the
// title ("2 из 5"), "Назад" and a "Сохранить" button that saves the shown image to the photo
// library. An image the article keeps offline (a file name) is read from the thread's image
// folder; one that is still a web address is fetched over the network.
class ImagesViewController : public NetworkPhotoAlbumViewController,
                             public platform::ui::PhotoAlbumViewDataSource {
  public:
    static constexpr const char* kSavedText = "Сохранено!";

    ImagesViewController(std::vector<std::string> images, std::int64_t threadId, int startIndex);

    const std::vector<std::string>& images() const { return images_; }
    std::int64_t threadId() const { return threadId_; }
    int startIndex() const { return startIndex_; }
    // The start index kept within the images (the first image when it lies outside them).
    int clampedStartIndex() const;

    // Presents the gallery in a navigation controller of its own, modally and animated, from
    // the navigation controller of `root` (from `root` itself when it has none).
    void showWithRootViewController(const platform::ui::ViewControllerPtr& root);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(
        platform::ui::InterfaceOrientation orientation) override;
    void refreshChromeState() override;

    // The navigation bar's buttons.
    void back();
    void saveImage();

    // ---- the album's data source ----
    int numberOfPagesInPagingScrollView(platform::ui::PagingScrollView&) override;
    platform::ui::ViewPtr pagingScrollViewPageViewForIndex(platform::ui::PagingScrollView& view,
                                                           int pageIndex) override;
    platform::ui::PhotoAlbumImage imageForPhotoAtIndex(platform::ui::PhotoAlbumView& albumView,
                                                       int photoIndex,
                                                       platform::ui::PhotoSize size) override;
    void stopLoadingPhotoAtIndex(platform::ui::PhotoAlbumView& albumView, int photoIndex) override;

    // The image of the photo in full size: from the full-size cache, else fetched (web
    // addresses, answered as loading) or read from the thread's folder (file names; a name
    // that could lead out of the folder reads nothing).
    platform::ui::PhotoAlbumImage imageAtIndex(int photoIndex);
    // The file of an offline image in the thread's folder; nothing for a name that is not a
    // plain file name.
    std::optional<std::string> offlineImagePath(const std::string& name) const;

  private:
    std::vector<std::string> images_;
    std::int64_t threadId_;
    int startIndex_;
};

}  // namespace kalvani
