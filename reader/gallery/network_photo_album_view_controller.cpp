/*
 * Base controller that fetches album images over the network. requestImageFromSource queues one
 * request per photo and size, each with its own Request handler, which reports back to the
 * controller through a weak pointer. A finished request decodes its data, stores the image in the
 * full-size or thumbnail cache and passes it to the album, and thumbnails also go to the thumbnail
 * strip. activeRequests_ and handlers_ share one identifier per request in flight. loadView
 * creates the caches and the queue; shutdown, on unload or destruction, detaches and cancels all
 * requests, and before loadView requests are ignored.
 */
#include "reader/gallery/network_photo_album_view_controller.h"

namespace kalvani {

using platform::ui::PhotoAlbumViewRequest;
using platform::ui::PhotoAlbumViewRequestPriority;
using platform::ui::PhotoSize;

namespace {

int identifierFor(int photoIndex, PhotoSize size) {
    // Thumbnails map to negative numbers so both sizes of a photo get distinct keys: photo 0 gives
    // 0 and -1, and photo 2 gives 2 and -3. The +1 keeps thumbnail 0 off 0.
    return size == PhotoSize::Thumbnail ? -(photoIndex + 1) : photoIndex;
}

// The last path component of an address, without query and fragment.
std::string lastComponent(const std::string& source) {
    std::string name = source;
    // For example, "a/b/pic.jpg?w=1#top" becomes "a/b/pic.jpg" and then "pic.jpg"; a string
    // without a slash is kept whole after the cut.
    if (auto cut = name.find_first_of("?#"); cut != std::string::npos) name.erase(cut);
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    return name;
}

}  // namespace

// The delegate of one request: it finds the controller again, if it still lives.
class NetworkPhotoAlbumViewController::Request
    : public platform::ui::PhotoAlbumViewRequestDelegate {
  public:
    Request(std::weak_ptr<NetworkPhotoAlbumViewController> owner, int identifier, int photoIndex,
            PhotoSize size, std::string source)
        : owner_(std::move(owner)),
          identifier_(identifier),
          photoIndex_(photoIndex),
          size_(size),
          source_(std::move(source)) {}

    void requestDidFinish(PhotoAlbumViewRequest& request) override {
        // A handler that outlives its controller reports nothing.
        if (auto owner = owner_.lock())
            owner->requestDidFinish(identifier_, photoIndex_, size_, request.responseData(),
                                    source_);
    }
    void requestDidFail(PhotoAlbumViewRequest&, const platform::net::URLError&) override {
        if (auto owner = owner_.lock()) owner->requestDidFail(identifier_);
    }

  private:
    std::weak_ptr<NetworkPhotoAlbumViewController> owner_;
    int identifier_;
    int photoIndex_;
    PhotoSize size_;
    std::string source_;
};

NetworkPhotoAlbumViewController::NetworkPhotoAlbumViewController() = default;

NetworkPhotoAlbumViewController::~NetworkPhotoAlbumViewController() {
    shutdown();
}

std::string NetworkPhotoAlbumViewController::cacheKeyForPhotoIndex(int photoIndex) {
    return std::to_string(photoIndex);
}

void NetworkPhotoAlbumViewController::loadView() {
    PhotoAlbumViewController::loadView();
    // Identifiers left from an earlier view are dropped, so the photos of a reloaded view are
    // requested again.
    activeRequests_.clear();
    highQualityImageCache_ = std::make_unique<platform::ui::PhotoAlbumViewImageCache>();
    // Only the full-size cache is given a pixel budget for times of memory stress.
    highQualityImageCache_->setMaxNumberOfPixelsUnderStress(kHighQualityPixelBudget);
    thumbnailImageCache_ = std::make_unique<platform::ui::PhotoAlbumViewImageCache>();
    queue_ = std::make_unique<platform::ui::PhotoAlbumViewRequestQueue>();
    queue_->setMaxConcurrentOperationCount(kMaxConcurrentRequests);
    photoAlbumView()->setLoadingImage(platform::ui::PhotoAlbumView::defaultLoadingImage());
}

void NetworkPhotoAlbumViewController::viewDidUnload() {
    shutdown();
    PhotoAlbumViewController::viewDidUnload();
}

void NetworkPhotoAlbumViewController::shutdown() {
    // Nothing has been created before loadView, so there is nothing to stop.
    if (!queue_) return;
    // Delegates are cleared before cancelling, so no cancelled request calls back into a
    // controller being torn down.
    for (const auto& operation : queue_->operations()) operation->setDelegate({});
    queue_->cancelAllOperations();
    handlers_.clear();
    activeRequests_.clear();
}

void NetworkPhotoAlbumViewController::requestImageFromSource(const std::string& source,
                                                             PhotoSize size, int photoIndex) {
    if (!queue_) return;
    const int identifier = identifierFor(photoIndex, size);
    // There is one request per identifier at a time; asking again while one is in flight adds
    // nothing.
    if (activeRequests_.count(identifier)) return;

    auto request = std::make_shared<PhotoAlbumViewRequest>(source, kRequestTimeout);
    request->setTag(identifier);
    auto handler = std::make_shared<Request>(
        std::static_pointer_cast<NetworkPhotoAlbumViewController>(shared_from_this()), identifier,
        photoIndex, size, source);
    request->setDelegate(handler);
    // Thumbnails are queued at low priority, so full-size images are fetched first.
    request->setQueuePriority(size == PhotoSize::Thumbnail ? PhotoAlbumViewRequestPriority::Low
                                                           : PhotoAlbumViewRequestPriority::Normal);
    // The handler is kept here until its request finishes, fails or is cancelled.
    handlers_[identifier] = std::move(handler);
    activeRequests_.insert(identifier);
    queue_->addOperation(request);
}

void NetworkPhotoAlbumViewController::cancelRequestsForPhotoIndex(int photoIndex) {
    if (!queue_) return;
    for (const auto& operation : queue_->operations()) {
        // A full-size tag equals the photo index, while thumbnail tags are negative.
        if (operation->tag() != photoIndex) continue;
        operation->setDelegate({});
        operation->cancel();
        // A cancelled request tells nobody: its photo may be asked for again.
        activeRequests_.erase(photoIndex);
        handlers_.erase(photoIndex);
    }
}

void NetworkPhotoAlbumViewController::requestDidFinish(int identifier, int photoIndex,
                                                       PhotoSize size, const std::string& data,
                                                       const std::string& source) {
    // The handler calling in stays alive until this returns.
    auto handler = std::move(handlers_[identifier]);
    handlers_.erase(identifier);
    activeRequests_.erase(identifier);
    // Data that does not decode into an image is dropped: nothing is cached and the album is not
    // told, but the identifier is already free, so the photo can be asked for again.
    auto image = platform::graphics::Bitmap::imageWithData(data);
    if (image) {
        // Freshly decoded and not shared yet: it takes the name of its address, as a file's
        // image has its file name.
        std::const_pointer_cast<platform::graphics::Bitmap>(image)->setName(lastComponent(source));
        auto* cache = size == PhotoSize::Thumbnail ? thumbnailImageCache_.get()
                                                   : highQualityImageCache_.get();
        // The image is stored under the photo-index key that imageAtIndex reads; the two sizes
        // share keys but use separate caches.
        if (cache) cache->storeImage(image, cacheKeyForPhotoIndex(photoIndex));
        photoAlbumView()->didLoadPhoto(image, photoIndex, size);
        // Only thumbnails reach the thumbnail strip; full-size images go to the album alone.
        if (size == PhotoSize::Thumbnail) thumbnailStrip()->didLoadThumbnail(image, photoIndex);
    }
}

void NetworkPhotoAlbumViewController::requestDidFail(int identifier) {
    // The handler is held until this returns, as in requestDidFinish. A failure only frees the
    // identifier, so a later ask tries again.
    auto handler = std::move(handlers_[identifier]);
    handlers_.erase(identifier);
    activeRequests_.erase(identifier);
}

}  // namespace kalvani
