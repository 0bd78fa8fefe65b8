/*
 * Checks the photo album view against a data source whose photos are either ready at once or still
 * loading, and checks the image cache that bounds the album's memory. The data source hands out
 * reusable pages wired to the album, and it records which indices and sizes were asked for and
 * which loads were stopped. Tests move between pages and feed photos in through didLoadPhoto, then
 * check what each page shows and how far it zooms. A controller subclass checks that the chrome
 * refreshes after page changes, and a standalone test checks least-recently-used eviction against
 * a pixel budget.
 */
#include "platform/ui/photo_album_view.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/image_view.h"
#include "platform/ui/photo_album_view_controller.h"
#include "platform/ui/photo_album_view_image_cache.h"
#include "tests/platform/ui/recording_controller.h"

namespace platform::ui {
namespace {

// Four bytes per pixel, every byte 90, so a bitmap of width by height counts as exactly width *
// height pixels in the cache.
graphics::BitmapPtr bitmap(int width, int height) {
    return graphics::Bitmap::withPixels(
        width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 90));
}

// Photos 0..count-1: those in `ready` are there at once, the others load; it records what the
// album asks.
class Photos : public PhotoAlbumViewDataSource {
  public:
    int numberOfPagesInPagingScrollView(PagingScrollView&) override { return count; }
    // Reuses a dequeued page when one exists, then points it at the album and copies the album's
    // zoom-above-original setting.
    ViewPtr pagingScrollViewPageViewForIndex(PagingScrollView& view, int) override {
        auto& album = static_cast<PhotoAlbumView&>(view);
        auto page = std::static_pointer_cast<PhotoAlbumViewPage>(
            view.dequeueReusablePageWithIdentifier(PhotoAlbumViewPage::kReuseIdentifier));
        if (!page) page = std::make_shared<PhotoAlbumViewPage>();
        page->setDelegate(std::static_pointer_cast<PhotoAlbumView>(album.shared_from_this()));
        page->setZoomingAboveOriginalSizeEnabled(album.isZoomingAboveOriginalSizeEnabled());
        return page;
    }
    // A ready index returns its bitmap as Original; any other index returns no image with the
    // loading flag set, which leaves the page on the loading image.
    PhotoAlbumImage imageForPhotoAtIndex(PhotoAlbumView&, int index, PhotoSize size) override {
        asked.push_back(index);
        askedSizes.insert(size);
        if (ready.count(index))
            return {images.at(static_cast<std::size_t>(index)), PhotoSize::Original, false};
        return {nullptr, PhotoSize::Original, true};
    }
    void stopLoadingPhotoAtIndex(PhotoAlbumView&, int index) override { stopped.push_back(index); }

    int count = 5;
    // Only photo 0 is available at once.
    std::set<int> ready{0};
    // Photo 0 is 640 x 480, twice the album's width, which the zoom test relies on.
    std::vector<graphics::BitmapPtr> images{bitmap(640, 480), bitmap(64, 48), bitmap(10, 10),
                                            bitmap(10, 10), bitmap(10, 10)};
    std::vector<int> asked;
    std::set<PhotoSize> askedSizes;
    std::vector<int> stopped;
};

class PhotoAlbumViewTest : public testing::ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        photos = std::make_shared<Photos>();
        album = std::make_shared<PhotoAlbumView>(Rect(0, 0, 320, 480));
        album->setDataSource(photos);
    }

    PhotoAlbumViewPage& page(int index) {
        auto view = album->pageViewAtIndex(index);
        EXPECT_NE(view, nullptr);
        return dynamic_cast<PhotoAlbumViewPage&>(*view);
    }

    std::shared_ptr<Photos> photos;
    std::shared_ptr<PhotoAlbumView> album;
};

TEST_F(PhotoAlbumViewTest, PagesShowTheirPhotoOrTheLoadingImageUntilItArrives) {
    album->reloadData();
    // Only the shown page and its neighbour are asked for, once each, at Original size.
    EXPECT_EQ(photos->asked, (std::vector<int>{0, 1}));
    EXPECT_EQ(photos->askedSizes, std::set<PhotoSize>{PhotoSize::Original});
    EXPECT_EQ(page(0).image(), photos->images[0]);
    EXPECT_FALSE(page(0).isLoading());
    EXPECT_TRUE(page(1).isLoading());
    // A loading page shows the album's loading image, which by default is the shared default
    // image.
    EXPECT_EQ(page(1).imageView()->image(), album->loadingImage());
    EXPECT_EQ(album->loadingImage(), PhotoAlbumView::defaultLoadingImage());

    album->didLoadPhoto(photos->images[1], 1, PhotoSize::Original);
    EXPECT_FALSE(page(1).isLoading());
    EXPECT_EQ(page(1).image(), photos->images[1]);

    // A thumbnail does not replace the original.
    album->didLoadPhoto(bitmap(8, 6), 1, PhotoSize::Thumbnail);
    EXPECT_EQ(page(1).image(), photos->images[1]);
    // A photo for a page that is not shown is dropped.
    album->didLoadPhoto(bitmap(8, 6), 4, PhotoSize::Original);
    EXPECT_EQ(album->pageViewAtIndex(4), nullptr);
}

TEST_F(PhotoAlbumViewTest, APageLeavingTheViewWhileItsPhotoLoadsStopsTheLoad) {
    album->reloadData();
    // Page 0 already had its photo, so only page 1, which was still loading, is told to stop.
    album->moveToPageAtIndex(3, false);  // pages 0 (shown) and 1 (loading) leave
    EXPECT_EQ(photos->stopped, std::vector<int>{1});
    EXPECT_TRUE(page(2).isLoading());
    EXPECT_EQ(page(3).pageIndex(), 3);
}

TEST_F(PhotoAlbumViewTest, ZoomReachesTheImageOwnSizeOrTwiceThatWhenAllowed) {
    album->reloadData();
    // Fitting 640 x 480 into 320 x 480 scales by 0.5, so a zoom of 2 brings the image to its own
    // size.
    PhotoAlbumViewPage& shown = page(0);  // 640 x 480 fitted into 320 x 480: half size
    EXPECT_FLOAT_EQ(shown.maximumZoomScale(), 2);
    // Larger scales are clamped to that maximum.
    shown.setZoomScale(5);
    EXPECT_FLOAT_EQ(shown.zoomScale(), 2);
    EXPECT_FALSE(album->scrollView()->isScrollEnabled());  // a zoomed photo holds the album

    shown.setZoomingAboveOriginalSizeEnabled(true);
    // Allowing zoom up to twice the image's own size doubles the maximum to 4.
    EXPECT_FLOAT_EQ(shown.maximumZoomScale(), 4);

    // Page 0 becomes a side page; its zoom resets to 1 and the album can scroll again.
    album->moveToPageAtIndex(1, false);  // the pages beside the centre zoom out
    EXPECT_FLOAT_EQ(shown.zoomScale(), 1);
    EXPECT_TRUE(album->scrollView()->isScrollEnabled());
}

// A viewer whose chrome is its title, as a gallery shows it.
class TitledViewer : public PhotoAlbumViewController {
  public:
    // Calls the base first, then, once the view exists, sets the title from the one-based centre
    // page and the page count.
    void refreshChromeState() override {
        PhotoAlbumViewController::refreshChromeState();
        if (!isViewLoaded()) return;
        const auto& album = photoAlbumView();
        // Centre index 0 of three pages gives "1 из 3".
        setTitle(std::to_string(album->centerPageIndex() + 1) + " из " +
                 std::to_string(album->numberOfPages()));
    }
};

TEST_F(PhotoAlbumViewTest, TheControllerRefreshesItsChromeAfterEveryPageChange) {
    auto viewer = std::make_shared<TitledViewer>();
    // The controller makes its album view, places it inside its own view at the same size, and
    // hides the thumbnail strip.
    const auto& albumView = viewer->photoAlbumView();
    ASSERT_NE(albumView, nullptr);
    EXPECT_EQ(albumView->superview(), viewer->view());
    EXPECT_EQ(albumView->frame().size, viewer->view()->bounds().size);
    EXPECT_TRUE(viewer->thumbnailStrip()->isHidden());

    photos->count = 3;
    albumView->setDataSource(photos);
    albumView->reloadData();
    EXPECT_EQ(viewer->title(), "1 из 3");
    albumView->moveToPageAtIndex(2, false);
    EXPECT_EQ(viewer->title(), "3 из 3");
}

TEST(PhotoAlbumViewImageCacheTest, MemoryPressureDropsTheLeastRecentlyUsedImagesDownToTheBudget) {
    PhotoAlbumViewImageCache cache;
    cache.storeImage(bitmap(10, 10), "0");
    cache.storeImage(bitmap(20, 10), "1");
    cache.storeImage(bitmap(10, 30), "2");
    // 10x10 + 20x10 + 10x30 = 100 + 200 + 300 pixels.
    EXPECT_EQ(cache.numberOfPixels(), 600u);
    cache.reduceMemoryUsage();  // no budget: nothing goes
    EXPECT_EQ(cache.count(), 3u);

    // Reading "0" makes it more recent than "1".
    ASSERT_NE(cache.imageWithName("0"), nullptr);  // "1" is now the least recently used
    cache.setMaxNumberOfPixelsUnderStress(450);
    // Dropping "1" alone brings 600 down to 400, under the 450 budget, so "0" and "2" stay.
    cache.reduceMemoryUsage();
    EXPECT_FALSE(cache.containsImageWithName("1"));
    EXPECT_TRUE(cache.containsImageWithName("0"));
    EXPECT_TRUE(cache.containsImageWithName("2"));
    EXPECT_EQ(cache.numberOfPixels(), 400u);

    cache.storeImage(bitmap(1, 1), "2");  // replacing counts the new image only
    // "0" still counts 100, plus 1 for the new "2" in place of its old 300.
    EXPECT_EQ(cache.numberOfPixels(), 101u);
    // Storing no image under a name removes that entry.
    cache.storeImage(nullptr, "0");
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.imageWithName("missing"), nullptr);
}

}  // namespace
}  // namespace platform::ui
