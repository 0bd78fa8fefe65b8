/*
 * Turns the movie player's full-screen notifications and the device's orientation changes into two
 * flags and delegate calls. Entering full screen sets playing and clears the rotation flag, a turn
 * sets that flag, and leaving full screen reports whether a turn came in between.
 */
#include "reader/article/video_playing_resolver.h"

#include "platform/ui/application.h"

namespace kalvani {

VideoPlayingResolver::VideoPlayingResolver() {
    subscribeToNotifications();
}

VideoPlayingResolver::~VideoPlayingResolver() {
    delegate_.reset();
}

void VideoPlayingResolver::subscribeToNotifications() {
    // Each event is observed under both of its names, so whichever name is posted runs the same
    // handler.
    for (const char* name : {kDidEnterFullcreen, kDidEnterFullscreen})
        observation_.observe(name,
                             [this](const platform::Notification&) { movieDidEnterFullScreen(); });
    for (const char* name : {kDidExitFullcreen, kDidExitFullscreen})
        observation_.observe(name,
                             [this](const platform::Notification&) { movieDidExitFullScreen(); });
    observation_.observe(platform::ui::kDeviceOrientationDidChangeNotification,
                         [this](const platform::Notification&) { didRotate(); });
}

void VideoPlayingResolver::movieDidEnterFullScreen() {
    isPlaying_ = true;
    // A turn before this moment must not count for this video.
    wasRotation_ = false;
    if (auto listener = delegate()) listener->videoPlayingResolverDidStartPlaying();
}

void VideoPlayingResolver::movieDidExitFullScreen() {
    isPlaying_ = false;
    if (auto listener = delegate()) listener->videoPlayingResolverDidFinishPlaying(wasRotation_);
}

void VideoPlayingResolver::didRotate() {
    wasRotation_ = true;
}

}  // namespace kalvani
