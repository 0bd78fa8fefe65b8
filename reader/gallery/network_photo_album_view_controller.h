#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/ui/photo_album_view.h"
#include "platform/ui/photo_album_view_controller.h"
#include "platform/ui/photo_album_view_image_cache.h"
#include "platform/ui/photo_album_view_request.h"
#include "platform/ui/photo_album_view_request_queue.h"

namespace kalvani {

// The photo viewer with its photos fetched over the network: at most five requests at once
// (thumbnails behind full-size images), each photo and size requested once at a time, the
// results kept in two memory caches under the photo's index, and handed to the album when in.
// Unloading the view or releasing the controller cancels every request (their callbacks are
// detached first). Main thread only.
class NetworkPhotoAlbumViewController : public platform::ui::PhotoAlbumViewController {
  public:
    static constexpr int kMaxConcurrentRequests = 5;
    static constexpr double kRequestTimeout = 30;
    // The full-size cache keeps this many pixels under memory pressure (1024 x 1024 x 3).
    static constexpr std::size_t kHighQualityPixelBudget = 1024 * 1024 * 3;

    NetworkPhotoAlbumViewController();
    ~NetworkPhotoAlbumViewController() override;

    // Made with the view.
    platform::ui::PhotoAlbumViewRequestQueue* queue() const { return queue_.get(); }
    platform::ui::PhotoAlbumViewImageCache* highQualityImageCache() const {
        return highQualityImageCache_.get();
    }
    platform::ui::PhotoAlbumViewImageCache* thumbnailImageCache() const {
        return thumbnailImageCache_.get();
    }
    // The identifiers of the requests under way: a full-size request of photo i is i, a
    // thumbnail request -(i + 1).
    const std::set<int>& activeRequests() const { return activeRequests_; }

    // The decimal text of the index: the photo's key in both caches.
    static std::string cacheKeyForPhotoIndex(int photoIndex);

    // Requests the image at `source` for the photo, unless the same photo and size is already
    // under way.
    void requestImageFromSource(const std::string& source, platform::ui::PhotoSize size,
                                int photoIndex);
    // Cancels the queued and running requests of the photo's full size (their tag is its
    // index), so that it can be requested again later.
    void cancelRequestsForPhotoIndex(int photoIndex);

    void loadView() override;
    void viewDidUnload() override;

  private:
    class Request;
    void requestDidFinish(int identifier, int photoIndex, platform::ui::PhotoSize size,
                          const std::string& data, const std::string& source);
    void requestDidFail(int identifier);
    void shutdown();

    std::unique_ptr<platform::ui::PhotoAlbumViewRequestQueue> queue_;
    std::unique_ptr<platform::ui::PhotoAlbumViewImageCache> highQualityImageCache_;
    std::unique_ptr<platform::ui::PhotoAlbumViewImageCache> thumbnailImageCache_;
    std::set<int> activeRequests_;
    // The request objects' delegates, by identifier, while they run.
    std::map<int, std::shared_ptr<Request>> handlers_;
};

}  // namespace kalvani
