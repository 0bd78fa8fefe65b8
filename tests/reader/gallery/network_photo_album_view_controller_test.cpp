/*
 * Tests how the network album controller handles requests. Each photo's fetch runs on a queue, at
 * most five at once, and its result goes into a full-size or thumbnail cache keyed by the photo
 * index. SetUp creates the controller and loads its view. TearDown clears the site faults before
 * releasing the album. source gives each index its own address through a query parameter, so the
 * requests differ while the picture is the same.
 */
#include "reader/gallery/network_photo_album_view_controller.h"

#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::ui::PhotoSize;

constexpr const char* kImagePath = "/forum/images/2026/12/iphone-fold-1.jpg";

class NetworkPhotoAlbumViewControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        album = std::make_shared<NetworkPhotoAlbumViewController>();
        album->view();
    }
    void TearDown() override {
        site_.clearFaults();
        album.reset();
        ScreenFixture::TearDown();
    }

    // The same picture under a different address for each photo.
    std::string source(int index) const {
        return site_.baseUrl() + kImagePath + "?photo=" + std::to_string(index);
    }

    std::shared_ptr<NetworkPhotoAlbumViewController> album;
};

TEST_F(NetworkPhotoAlbumViewControllerTest, FetchesAtMostFiveAtATimeEachPhotoOnce) {
    // The 300 ms delay keeps the requests in flight while the queue counts are read.
    site_.setFault(kImagePath, demo::Fault().withDelay(std::chrono::milliseconds(300)));
    for (int i = 0; i < 7; ++i) album->requestImageFromSource(source(i), PhotoSize::Original, i);
    // The same photo and size again while it is under way: no second request.
    album->requestImageFromSource(source(2), PhotoSize::Original, 2);
    // Seven distinct photos are queued, and the repeated request for photo 2 added nothing. Five
    // of them execute and the other two wait.
    EXPECT_EQ(album->queue()->operationCount(), 7u);
    EXPECT_EQ(album->queue()->executingCount(), 5u);
    EXPECT_EQ(album->activeRequests().size(), 7u);

    ASSERT_TRUE(testing::pump([&] { return album->activeRequests().empty(); }));
    // The site saw seven requests in total, so the repeated request for photo 2 was never sent.
    EXPECT_EQ(site_.requestCount(kImagePath), 7u);
    for (int i = 0; i < 7; ++i) {
        auto image = album->highQualityImageCache()->imageWithName(
            NetworkPhotoAlbumViewController::cacheKeyForPhotoIndex(i));
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(image->name(), "iphone-fold-1.jpg");
    }
    // The pixel limit the full-size cache reports under stress.
    EXPECT_EQ(album->highQualityImageCache()->maxNumberOfPixelsUnderStress(), 3145728u);
}

TEST_F(NetworkPhotoAlbumViewControllerTest, ThumbnailsQueueBehindFullSizeImages) {
    site_.setFault(kImagePath, demo::Fault().withDelay(std::chrono::milliseconds(300)));
    for (int i = 1; i <= 5; ++i) album->requestImageFromSource(source(i), PhotoSize::Original, i);
    album->requestImageFromSource(source(0), PhotoSize::Thumbnail, 0);
    album->requestImageFromSource(source(6), PhotoSize::Original, 6);
    // Five full-size requests run; the thumbnail (identifier -1), asked for before the sixth,
    // waits behind it.
    const auto operations = album->queue()->operations();
    ASSERT_EQ(operations.size(), 7u);
    // The last operation in the queue carries tag -1, the thumbnail, even though it was asked for
    // before the sixth full-size image.
    EXPECT_EQ(operations.back()->tag(), -1);
    EXPECT_TRUE(album->activeRequests().count(-1));
    ASSERT_TRUE(testing::pump([&] { return album->activeRequests().empty(); }));
    // The thumbnail cache uses the photo index as the name, here "0", and the strip shows the
    // thumbnail at that index.
    EXPECT_TRUE(album->thumbnailImageCache()->imageWithName("0"));
    EXPECT_TRUE(album->thumbnailStrip()->thumbnailAtIndex(0));
}

TEST_F(NetworkPhotoAlbumViewControllerTest, CancellingAPhotoStopsOnlyItsRequestAndFreesIt) {
    site_.setFault(kImagePath, demo::Fault().withDelay(std::chrono::milliseconds(300)));
    for (int i = 0; i < 3; ++i) album->requestImageFromSource(source(i), PhotoSize::Original, i);
    album->cancelRequestsForPhotoIndex(1);
    // Cancelling photo 1 leaves the requests for photos 0 and 2 in place.
    EXPECT_EQ(album->activeRequests(), (std::set<int>{0, 2}));
    // It may be asked for again.
    album->requestImageFromSource(source(1), PhotoSize::Original, 1);
    EXPECT_EQ(album->activeRequests(), (std::set<int>{0, 1, 2}));
    ASSERT_TRUE(testing::pump([&] { return album->activeRequests().empty(); }));
    // The request made again for photo 1 completes into the full-size cache under "1".
    EXPECT_TRUE(album->highQualityImageCache()->imageWithName("1"));
}

TEST_F(NetworkPhotoAlbumViewControllerTest, AFailedRequestCanBeMadeAgain) {
    album->requestImageFromSource(site_.baseUrl() + "/forum/images/missing.jpg",
                                  PhotoSize::Original, 0);
    ASSERT_TRUE(testing::pump([&] { return album->activeRequests().empty(); }));
    EXPECT_FALSE(album->highQualityImageCache()->imageWithName("0"));
    // The same index is accepted again, so the failed request has already left the active set.
    album->requestImageFromSource(source(0), PhotoSize::Original, 0);
    ASSERT_TRUE(testing::pump([&] { return album->activeRequests().empty(); }));
    EXPECT_TRUE(album->highQualityImageCache()->imageWithName("0"));
}

TEST_F(NetworkPhotoAlbumViewControllerTest, UnloadingTheViewCancelsEverything) {
    site_.setFault(kImagePath, demo::Fault().withDelay(std::chrono::milliseconds(300)));
    for (int i = 0; i < 3; ++i) album->requestImageFromSource(source(i), PhotoSize::Original, i);
    // A memory warning unloads the album's view and cancels all three requests that are in flight.
    album->didReceiveMemoryWarning();
    EXPECT_FALSE(album->isViewLoaded());
    EXPECT_TRUE(album->activeRequests().empty());
}

}  // namespace
}  // namespace kalvani
