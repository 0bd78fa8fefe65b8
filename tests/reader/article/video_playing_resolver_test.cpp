/*
 * Tests that VideoPlayingResolver turns full-screen notifications, which arrive under two
 * spellings of the name, into start and finish calls on its delegate. It also tracks whether the
 * device turned while playing, and it balances its own request for orientation notifications. The
 * Listener records the delegate calls in order, so each test checks the exact sequence.
 * Notifications are posted through the default center, and turns are simulated through the shared
 * application.
 */
#include "reader/article/video_playing_resolver.h"

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::ui::Application;

// Records each callback as a string so the whole sequence can be compared at once; a finish says
// whether a turn was seen.
struct Listener : VideoPlayingResolverDelegate {
    void videoPlayingResolverDidStartPlaying() override { calls.push_back("start"); }
    void videoPlayingResolverDidFinishPlaying(bool rotated) override {
        calls.push_back(rotated ? "finish rotated" : "finish");
    }
    std::vector<std::string> calls;
};

class VideoPlayingResolverTest : public testing::ProcessFixture {
  protected:
    // Posts with no object, as the platform's full-screen notifications are expected to arrive.
    void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }
    void turn(int orientation) { Application::shared().setDeviceOrientation(orientation); }
};

TEST_F(VideoPlayingResolverTest, FollowsFullScreenUnderBothNamesAndTheTurnsMeanwhile) {
    auto listener = std::make_shared<Listener>();
    VideoPlayingResolver resolver;
    resolver.setDelegate(listener);
    // In this fixture the resolver reports no earlier orientation request, and afterwards the
    // application is generating orientation notifications.
    EXPECT_FALSE(resolver.listenOrientationOnInit());
    EXPECT_TRUE(Application::shared().isGeneratingDeviceOrientationNotifications());

    // Enter and exit are each posted once under each constant, so both spellings must be heard.
    post(VideoPlayingResolver::kDidEnterFullcreen);
    EXPECT_TRUE(resolver.isPlaying());
    turn(3);
    EXPECT_TRUE(resolver.wasRotation());
    post(VideoPlayingResolver::kDidExitFullscreen);
    EXPECT_FALSE(resolver.isPlaying());

    // Entering again clears the turn; leaving reports it once more as it is now.
    post(VideoPlayingResolver::kDidEnterFullscreen);
    // Entering again resets the turn flag, so the second finish reports no turn.
    EXPECT_FALSE(resolver.wasRotation());
    post(VideoPlayingResolver::kDidExitFullcreen);
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{"start", "finish rotated", "start", "finish"}));
}

TEST_F(VideoPlayingResolverTest, ItsOrientationRequestEndsWithIt) {
    // An earlier request is made before any resolver exists, so the resolver should report it.
    Application::shared().beginGeneratingDeviceOrientationNotifications();
    {
        VideoPlayingResolver resolver;
        EXPECT_TRUE(resolver.listenOrientationOnInit());
    }
    // The earlier request still stands, and only it.
    EXPECT_TRUE(Application::shared().isGeneratingDeviceOrientationNotifications());
    // A single end now turns notifications off. This shows that the resolver's destruction ended
    // only its own request.
    Application::shared().endGeneratingDeviceOrientationNotifications();
    EXPECT_FALSE(Application::shared().isGeneratingDeviceOrientationNotifications());

    // A resolver that is gone hears nothing.
    auto listener = std::make_shared<Listener>();
    {
        VideoPlayingResolver resolver;
        resolver.setDelegate(listener);
    }
    post(VideoPlayingResolver::kDidEnterFullscreen);
    EXPECT_TRUE(listener->calls.empty());
}

}  // namespace
}  // namespace kalvani
