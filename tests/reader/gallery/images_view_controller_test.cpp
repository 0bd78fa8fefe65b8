/*
 * Tests the gallery controller, which presents a thread's images modally over the front screen. It
 * pages through the images, titles itself with the current position, reads plain file names from
 * the thread's image folder or fetches web addresses, and saves the shown image to the photo
 * library. SetUp launches the app and writes three small PNGs into the folder for kThread. show
 * builds a gallery, presents it from the top view controller of the app's navigation controller
 * and waits until idle. shownImage reads the image of the album view's centre page.
 */
#include "reader/gallery/images_view_controller.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/post_image_extractor.h"
#include "platform/foundation/file_manager.h"
#include "platform/services/photo_library.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/status_overlay.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::services::PhotoLibrary;
namespace fs = std::filesystem;

// The thread id that is shared by the image folder built in SetUp and every gallery under test.
constexpr std::int64_t kThread = 777;

class ImagesViewControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        launch();
        // absolutePath returns an optional value that is dereferenced here, so SetUp depends on
        // the path resolving.
        folder = *PostImageExtractor::absolutePath(
            PostImageExtractor::imageDirectoryForThreadId(kThread));
        fs::create_directories(folder);
        for (const char* name : {"a.png", "b.png", "c.png"}) writePicture(folder + "/" + name);
    }

    static void writePicture(const std::string& path) {
        auto image =
            platform::graphics::Bitmap::withPixels(4, 3, std::vector<std::uint8_t>(48, 90));
        std::ofstream(path, std::ios::binary) << image->pngData();
    }

    // Opens a gallery over the front screen, as the article page does.
    std::shared_ptr<ImagesViewController> show(std::vector<std::string> images, int startIndex) {
        auto gallery =
            std::make_shared<ImagesViewController>(std::move(images), kThread, startIndex);
        auto root = appDelegate()->navigationController()->topViewController();
        gallery->showWithRootViewController(root);
        waitIdle();
        return gallery;
    }

    platform::graphics::BitmapPtr shownImage(ImagesViewController& gallery) {
        const auto& album = gallery.photoAlbumView();
        auto page = std::dynamic_pointer_cast<platform::ui::PhotoAlbumViewPage>(
            album->pageViewAtIndex(album->centerPageIndex()));
        // This gives null when the centre page is not a PhotoAlbumViewPage, so callers assert
        // before using the image.
        return page ? page->image() : nullptr;
    }

    std::string folder;
};

TEST_F(ImagesViewControllerTest, ShowsTheOfflineImagesWithTheirPositionAsTheTitle) {
    // Start index 1 of three images makes the title show the one-based position 2 and the count 3.
    auto gallery = show({"a.png", "b.png", "c.png"}, 1);
    auto navigation = appDelegate()->navigationController()->modalViewController();
    ASSERT_TRUE(navigation);
    EXPECT_EQ(gallery->navigationController(), navigation);
    EXPECT_EQ(gallery->title(), "2 из 3");
    auto image = shownImage(*gallery);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 4);
    EXPECT_EQ(gallery->navigationItem()->leftBarButtonItem()->title(), "Назад");
    EXPECT_EQ(gallery->navigationItem()->rightBarButtonItem()->title(), "Сохранить");

    // Moving without animation updates the title at once to the third position.
    gallery->photoAlbumView()->moveToPageAtIndex(2, false);
    EXPECT_EQ(gallery->title(), "3 из 3");
    EXPECT_NE(screenText().find("3 из 3"), std::string::npos) << screenText();

    // The left bar button's action dismisses the modal navigation controller.
    gallery->navigationItem()->leftBarButtonItem()->sendAction();
    waitIdle();
    EXPECT_FALSE(appDelegate()->navigationController()->modalViewController());
}

// Swipes page through the images under the viewer's black bar; the title and the picture
// follow, and the ends stay where they are.
TEST_F(ImagesViewControllerTest, SwipesPageThroughTheImagesUnderABlackBar) {
    auto gallery = show({"a.png", "b.png", "c.png"}, 0);
    EXPECT_EQ(gallery->navigationController()->navigationBar()->barStyle(),
              platform::ui::BarStyle::Black);
    using platform::ui::SwipeDirection;
    const platform::ui::Point middle{160, 260};
    const struct {
        unsigned direction;
        const char* title;
        const char* image;
    } steps[] = {{SwipeDirection::Right, "1 из 3", "a.png"},
                 {SwipeDirection::Left, "2 из 3", "b.png"},
                 {SwipeDirection::Left, "3 из 3", "c.png"},
                 {SwipeDirection::Left, "3 из 3", "c.png"},
                 {SwipeDirection::Right, "2 из 3", "b.png"}};
    for (const auto& step : steps) {
        touch().swipe(middle, step.direction, 200);
        waitIdle();
        EXPECT_EQ(gallery->title(), step.title);
        auto image = shownImage(*gallery);
        ASSERT_TRUE(image) << step.title;
        EXPECT_EQ(image->name(), step.image);
    }
    EXPECT_NE(screenText().find("phone · portrait · 2 из 3\n"), std::string::npos) << screenText();
}

TEST_F(ImagesViewControllerTest, AStartOutsideTheImagesShowsTheFirst) {
    // All three starts are out of range for three images. Each is clamped to 0, not to the nearest
    // end, so 3 gives 0 and not 2.
    for (const int start : {-1, 3, 99}) {
        auto gallery = std::make_shared<ImagesViewController>(
            std::vector<std::string>{"a.png", "b.png", "c.png"}, kThread, start);
        EXPECT_EQ(gallery->clampedStartIndex(), 0) << start;
    }
    auto gallery = show({"a.png", "b.png"}, 5);
    EXPECT_EQ(gallery->title(), "1 из 2");
}

TEST_F(ImagesViewControllerTest, OnlyPlainFileNamesInTheThreadsFolderAreRead) {
    // A file just outside the thread's folder, which a crafted name would reach.
    writePicture(folder + "/../outside.png");
    // A gallery with no images is enough to call offlineImagePath on its own.
    ImagesViewController gallery({}, kThread, 0);
    EXPECT_EQ(gallery.offlineImagePath("a.png"), folder + "/a.png");
    const std::vector<std::string> crafted = {
        "../outside.png", "..", "sub/a.png", "/etc/passwd", std::string("a.png\0x", 7), ""};
    for (const std::string& name : crafted) EXPECT_FALSE(gallery.offlineImagePath(name)) << name;

    auto shown = show({"../outside.png", "missing.png"}, 0);
    EXPECT_FALSE(shown->imageAtIndex(0).image);
    // Neither name yields an image. The missing file is also not marked as loading, so it is not
    // handed to a fetch.
    EXPECT_FALSE(shown->imageAtIndex(1).image);
    EXPECT_FALSE(shown->imageAtIndex(1).isLoading);
}

TEST_F(ImagesViewControllerTest, WebImagesAreFetchedAndKeptInMemory) {
    const std::string address = site_.baseUrl() + "/forum/images/2026/12/iphone-fold-1.jpg";
    const auto before = site_.requestCount("/forum/images/2026/12/iphone-fold-1.jpg");
    auto gallery = show({"a.png", address}, 1);
    // The pump runs until no request is active, meaning the web image has been fetched.
    ASSERT_TRUE(testing::pump([&] { return gallery->activeRequests().empty(); }));
    waitIdle();
    auto image = shownImage(*gallery);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), "iphone-fold-1.jpg");
    // Asked again: from memory, no second request.
    EXPECT_TRUE(gallery->imageAtIndex(1).image);
    // The site's count grew by exactly one, so the second imageAtIndex was answered from memory.
    EXPECT_EQ(site_.requestCount("/forum/images/2026/12/iphone-fold-1.jpg"), before + 1);
}

TEST_F(ImagesViewControllerTest, SavingPutsTheShownImageInThePhotosFolder) {
    auto gallery = show({"a.png", "b.png"}, 1);
    gallery->navigationItem()->rightBarButtonItem()->sendAction();
    waitIdle();
    // The first saved image gets the library name IMG_0001.png, in the library's own folder.
    EXPECT_EQ(PhotoLibrary::savedNames(), std::vector<std::string>{"IMG_0001.png"});
    EXPECT_TRUE(fs::exists(PhotoLibrary::folderPath() + "/IMG_0001.png"));
    EXPECT_EQ(platform::ui::StatusOverlay::currentOverlay()->text(), "Сохранено!");

    // A refused save shows nothing.
    wait(2);
    PhotoLibrary::setAccessDenied(true);
    gallery->saveImage();
    waitIdle();
    // There is still one overlay text, so the refused save added none.
    EXPECT_EQ(platform::ui::StatusOverlay::currentOverlay()->shownTexts().size(), 1u);
    EXPECT_EQ(PhotoLibrary::savedNames().size(), 1u);
}

TEST_F(ImagesViewControllerTest, NothingIsSavedWhileTheImageStillLoads) {
    // A 300 ms delay keeps the web image loading when saveImage runs.
    site_.setFault("/forum/images/2026/12/iphone-fold-1.jpg",
                   demo::Fault().withDelay(std::chrono::milliseconds(300)));
    auto gallery = std::make_shared<ImagesViewController>(
        std::vector<std::string>{site_.baseUrl() + "/forum/images/2026/12/iphone-fold-1.jpg"},
        kThread, 0);
    // The gallery is shown without waiting for idle, so the request is still under way at the next
    // check.
    gallery->showWithRootViewController(appDelegate()->navigationController()->topViewController());
    EXPECT_TRUE(gallery->imageAtIndex(0).isLoading);
    gallery->saveImage();
    waitIdle();
    EXPECT_TRUE(gallery->imageAtIndex(0).image);
    // The image did arrive after idle, yet nothing was saved, so the save made while loading is
    // not carried out later.
    EXPECT_TRUE(PhotoLibrary::savedNames().empty());
    site_.clearFaults();
}

}  // namespace
}  // namespace kalvani
