/*
 * Tests that saving a bitmap to the saved-photos album writes a PNG into a Photos folder of a
 * temporary container. The file names count upward and never overwrite a file already there. A
 * null image, denied access, or a file sitting where the folder should be each make the save fail.
 * The fixture's save helper turns the asynchronous callback into a returned error, where nullopt
 * means success.
 */
#include "platform/services/photo_library.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "tests/support/main_pump.h"
#include "tests/support/temp_container.h"

namespace {

using platform::services::PhotoLibrary;
namespace fs = std::filesystem;

class PhotoLibraryTest : public kalvani::testing::MainThreadFixture {
  protected:
    static platform::graphics::BitmapPtr picture(std::uint8_t shade) {
        // A 2 by 2 picture with 16 bytes, four per pixel, all set to the given shade.
        return platform::graphics::Bitmap::withPixels(2, 2, std::vector<std::uint8_t>(16, shade));
    }

    // Saves and waits for the answer.
    std::optional<std::string> save(const platform::graphics::BitmapPtr& image) {
        bool answered = false;
        std::optional<std::string> error;
        PhotoLibrary::writeImageToSavedPhotosAlbum(image, [&](const std::optional<std::string>& e) {
            answered = true;
            error = e;
        });
        EXPECT_FALSE(answered);  // never before the call returns
        // The callback only runs once queued main-thread work is drained, so answered must flip
        // here and not earlier.
        kalvani::testing::drain();
        EXPECT_TRUE(answered);
        return error;
    }

    kalvani::testing::TempContainer container;
};

TEST_F(PhotoLibraryTest, SavesEachPictureUnderAFreshNameInThePhotosFolder) {
    EXPECT_EQ(PhotoLibrary::folderPath(), container.path() + "/Photos");
    EXPECT_EQ(save(picture(10)), std::nullopt);
    EXPECT_EQ(save(picture(20)), std::nullopt);
    EXPECT_EQ(PhotoLibrary::savedNames(),
              (std::vector<std::string>{"IMG_0001.png", "IMG_0002.png"}));
    auto first = platform::graphics::Bitmap::imageWithContentsOfFile(container.path() +
                                                                     "/Photos/IMG_0001.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 2);
}

TEST_F(PhotoLibraryTest, NeverReplacesAPictureThatIsAlreadyThere) {
    fs::create_directories(PhotoLibrary::folderPath());
    // Takes the first name with a non-image file, so the save must move on to IMG_0002, and
    // savedNames lists only what the library itself wrote.
    std::ofstream(PhotoLibrary::folderPath() + "/IMG_0001.png") << "the user's own";
    EXPECT_EQ(save(picture(10)), std::nullopt);
    EXPECT_EQ(PhotoLibrary::savedNames(), std::vector<std::string>{"IMG_0002.png"});
    EXPECT_EQ(platform::FileManager::readFile(PhotoLibrary::folderPath() + "/IMG_0001.png"),
              "the user's own");
}

TEST_F(PhotoLibraryTest, FailuresAreReportedAndWriteNothing) {
    EXPECT_TRUE(save(nullptr));
    PhotoLibrary::setAccessDenied(true);
    EXPECT_TRUE(save(picture(10)));
    PhotoLibrary::setAccessDenied(false);
    // A file where the folder should be.
    std::ofstream(PhotoLibrary::folderPath()) << "not a folder";
    // With a file at the folder path the save fails too, and across all three failures nothing is
    // listed as saved.
    EXPECT_TRUE(save(picture(10)));
    EXPECT_TRUE(PhotoLibrary::savedNames().empty());
}

}  // namespace
