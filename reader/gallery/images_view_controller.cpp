/*
 * Shows one article's images in a paging photo album, with this controller as the album's data
 * source. Each page is answered from the full-size cache, from a network fetch through the base
 * class for web addresses, or from a file in the thread's image folder for bare file names.
 * showWithRootViewController wraps the gallery in a new navigation controller and presents it
 * modally. viewDidLoad wires up the album and the bar buttons, viewWillAppear moves to the start
 * image, and refreshChromeState sets the position as the title. Saving writes the centered image
 * to the photo library and shows a confirmation only on success.
 */
#include "reader/gallery/images_view_controller.h"

#include "core/post_image_extractor.h"
#include "core/util/analytics.h"
#include "core/util/utils.h"
#include "platform/services/photo_library.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/photo_album_view_page.h"
#include "platform/ui/status_overlay.h"
#include "widgets/ui_utils.h"

namespace kalvani {

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::PhotoAlbumImage;
using platform::ui::PhotoSize;

namespace {

constexpr const char* kGalleryPageView = "Images";
constexpr const char* kGalleryBackTitle = "Назад";
constexpr const char* kSaveTitle = "Сохранить";

// Images that are still web addresses are fetched; the others are file names.
bool isWebAddress(const std::string& source) {
    // Only these two prefixes count as web addresses; any other string is treated as a file name
    // and must pass offlineImagePath's check.
    return utils::startsWith(source, "http://") || utils::startsWith(source, "https://");
}

// "2 из 5".
std::string positionTitle(int position, int count) {
    // The position is one-based; the caller adds one to the page index.
    return std::to_string(position) + " из " + std::to_string(count);
}

}  // namespace

ImagesViewController::ImagesViewController(std::vector<std::string> images, std::int64_t threadId,
                                           int startIndex)
    : images_(std::move(images)), threadId_(threadId), startIndex_(startIndex) {}

int ImagesViewController::clampedStartIndex() const {
    // For example, with 5 images, an index of 7 or -1 gives 0; an empty list always gives 0.
    if (startIndex_ < 0 || startIndex_ >= static_cast<int>(images_.size())) return 0;
    return startIndex_;
}

void ImagesViewController::showWithRootViewController(const platform::ui::ViewControllerPtr& root) {
    if (!root) return;
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    // The gallery becomes the root, so its bar buttons appear in this navigation controller's bar.
    navigation->setViewControllers({shared_from_this()}, /*animated=*/false);
    platform::ui::ViewControllerPtr presenter = root->navigationController();
    // A root without a navigation controller presents the gallery itself.
    if (!presenter) presenter = root;
    presenter->presentModalViewController(navigation, /*animated=*/true);
}

void ImagesViewController::viewDidLoad() {
    NetworkPhotoAlbumViewController::viewDidLoad();
    const auto& album = photoAlbumView();
    album->setDataSource(std::static_pointer_cast<ImagesViewController>(shared_from_this()));
    album->reloadData();
    // Layout is forced now so the album has its final size before viewWillAppear moves it to the
    // start page.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();

    // The bar items belong to this controller's navigation item, so strong captures would keep the
    // controller alive through its own buttons.
    std::weak_ptr<ImagesViewController> weak =
        std::static_pointer_cast<ImagesViewController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
        std::string(kGalleryBackTitle), BarButtonItemStyle::Bordered, [weak](BarButtonItem&) {
            if (auto gallery = weak.lock()) gallery->back();
        }));
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        std::string(kSaveTitle), BarButtonItemStyle::Bordered, [weak](BarButtonItem&) {
            if (auto gallery = weak.lock()) gallery->saveImage();
        }));
}

void ImagesViewController::viewWillAppear(bool animated) {
    Analytics::trackPageView(kGalleryPageView);
    // The move is not animated, so the screen opens directly on the start image.
    photoAlbumView()->moveToPageAtIndex(clampedStartIndex(), /*animated=*/false);
    NetworkPhotoAlbumViewController::viewWillAppear(animated);
}

bool ImagesViewController::shouldAutorotateToInterfaceOrientation(
    platform::ui::InterfaceOrientation orientation) {
    return utils::isSupportedOrientation(orientation);
}

void ImagesViewController::refreshChromeState() {
    NetworkPhotoAlbumViewController::refreshChromeState();
    // The album view exists only once the view is loaded; until then the title is left unchanged.
    if (!isViewLoaded()) return;
    const auto& album = photoAlbumView();
    // centerPageIndex is zero-based: the third of five pages gives "3 из 5".
    setTitle(positionTitle(album->centerPageIndex() + 1, album->numberOfPages()));
}

void ImagesViewController::back() {
    dismissModalViewControllerAnimated(/*animated=*/true);
}

void ImagesViewController::saveImage() {
    const int index = photoAlbumView()->centerPageIndex();
    // imageAtIndex may start a fetch here for a web image that is not yet cached.
    auto image = imageAtIndex(index).image;
    // Still loading: there is nothing to save yet.
    if (!image) return;
    platform::services::PhotoLibrary::writeImageToSavedPhotosAlbum(
        image, [](const std::optional<std::string>& error) {
            // A failure is silent; only a success shows kSavedText.
            if (!error) platform::ui::StatusOverlay::currentOverlay()->showCompleted(kSavedText);
        });
}

// ---- the album's data source -------------------------------------------------------------------

int ImagesViewController::numberOfPagesInPagingScrollView(platform::ui::PagingScrollView&) {
    // There is one page per image source, whether or not the image loads.
    return static_cast<int>(images_.size());
}

platform::ui::ViewPtr ImagesViewController::pagingScrollViewPageViewForIndex(
    platform::ui::PagingScrollView& view, int) {
    // A page scrolled off screen is reused when the album offers one of this type; otherwise a new
    // page is made. The page index is not used here.
    auto page = std::dynamic_pointer_cast<platform::ui::PhotoAlbumViewPage>(
        view.dequeueReusablePageWithIdentifier(platform::ui::PhotoAlbumViewPage::kReuseIdentifier));
    if (!page) page = std::make_shared<platform::ui::PhotoAlbumViewPage>();
    const auto& album = photoAlbumView();
    page->setDelegate(std::static_pointer_cast<platform::ui::PhotoAlbumViewPageDelegate>(album));
    page->setZoomingAboveOriginalSizeEnabled(album->isZoomingAboveOriginalSizeEnabled());
    return page;
}

PhotoAlbumImage ImagesViewController::imageForPhotoAtIndex(platform::ui::PhotoAlbumView&,
                                                           int photoIndex, PhotoSize) {
    // The requested size is ignored; the answer is always the full-size image.
    return imageAtIndex(photoIndex);
}

void ImagesViewController::stopLoadingPhotoAtIndex(platform::ui::PhotoAlbumView&, int photoIndex) {
    // Only the full-size request of the photo matches here, because thumbnail requests carry
    // negative tags.
    cancelRequestsForPhotoIndex(photoIndex);
}

PhotoAlbumImage ImagesViewController::imageAtIndex(int photoIndex) {
    PhotoAlbumImage answer;
    answer.size = PhotoSize::Original;
    // An index out of range gets an answer with no image that is not marked as loading.
    if (photoIndex < 0 || photoIndex >= static_cast<int>(images_.size())) return answer;
    const std::string& source = images_[static_cast<std::size_t>(photoIndex)];
    const std::string key = cacheKeyForPhotoIndex(photoIndex);
    auto* cache = highQualityImageCache();
    answer.image = cache ? cache->imageWithName(key) : nullptr;
    // A cached image is answered at once. A web address that is not cached starts a request, which
    // the base class ignores when one is already in flight, and is answered as loading.
    if (answer.image || isWebAddress(source)) {
        if (!answer.image) {
            requestImageFromSource(source, PhotoSize::Original, photoIndex);
            answer.isLoading = true;
        }
        return answer;
    }
    // A file name is read synchronously from the thread's folder; a rejected name or a missing
    // folder gives no image and no loading mark.
    if (auto path = offlineImagePath(source)) {
        answer.image = platform::graphics::Bitmap::imageWithContentsOfFile(*path);
    }
    return answer;
}

std::optional<std::string> ImagesViewController::offlineImagePath(const std::string& name) const {
    // A stored article names its images by bare file names; anything else (a folder, "..",
    // a NUL) could reach files outside the thread's folder.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return std::nullopt;
    }
    auto folder =
        PostImageExtractor::absolutePath(PostImageExtractor::imageDirectoryForThreadId(threadId_));
    // A thread whose folder path cannot be resolved has no offline files.
    if (!folder) return std::nullopt;
    return *folder + "/" + name;
}

}  // namespace kalvani
