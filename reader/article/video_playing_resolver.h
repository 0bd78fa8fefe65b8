#pragma once

#include <memory>

#include "platform/foundation/notification_observation.h"
#include "platform/ui/device_orientation_notifications.h"

namespace kalvani {

// Told when a video of the article enters and leaves full screen. Both optional.
class VideoPlayingResolverDelegate {
  public:
    virtual ~VideoPlayingResolverDelegate() = default;
    virtual void videoPlayingResolverDidStartPlaying() {}
    // `rotated`: the device turned while the video was in full screen.
    virtual void videoPlayingResolverDidFinishPlaying(bool /*rotated*/) {}
};

// Follows the movie player's full-screen notifications (under both of each event's names, the
// misspelt "Fullcreen" and "Fullscreen"; either alone is enough) and the device's orientation
// changes, so that the article page knows whether a video plays and whether the device turned
// meanwhile. The device generates orientation notifications while the resolver lives.
// Main thread only.
class VideoPlayingResolver {
  public:
    static constexpr const char* kDidEnterFullcreen =
        "UIMoviePlayerControllerDidEnterFullcreenNotification";
    static constexpr const char* kDidEnterFullscreen =
        "UIMoviePlayerControllerDidEnterFullscreenNotification";
    static constexpr const char* kDidExitFullcreen =
        "UIMoviePlayerControllerDidExitFullcreenNotification";
    static constexpr const char* kDidExitFullscreen =
        "UIMoviePlayerControllerDidExitFullscreenNotification";

    VideoPlayingResolver();
    ~VideoPlayingResolver();
    VideoPlayingResolver(const VideoPlayingResolver&) = delete;
    VideoPlayingResolver& operator=(const VideoPlayingResolver&) = delete;

    std::shared_ptr<VideoPlayingResolverDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VideoPlayingResolverDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // A video is in full screen now.
    bool isPlaying() const { return isPlaying_; }
    // The device turned since the video entered full screen.
    bool wasRotation() const { return wasRotation_; }
    // The device already generated orientation notifications when the resolver was made.
    bool listenOrientationOnInit() const { return orientation_.wereGeneratedBefore(); }

    void movieDidEnterFullScreen();
    void movieDidExitFullScreen();
    void didRotate();

  private:
    void subscribeToNotifications();

    std::weak_ptr<VideoPlayingResolverDelegate> delegate_;
    bool isPlaying_ = false;
    bool wasRotation_ = false;
    platform::ui::DeviceOrientationNotifications orientation_;
    platform::NotificationObservation observation_;
};

}  // namespace kalvani
