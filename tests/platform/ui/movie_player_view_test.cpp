/*
 * Checks the full-screen movie player. Playing a clip puts the player on the key window, sized to
 * its bounds, and posts the enter notification. Tapping the player's done button takes it off the
 * window, clears the current player and posts the exit notification. The fixture records both
 * notification names in the order they arrive, so each test compares the exact sequence.
 */
#include "platform/ui/movie_player_view.h"

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class MoviePlayerViewTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        // One closure serves both names and appends each name as it comes, so the relative order
        // of enters and exits is kept in a single vector.
        for (const char* name : {kMoviePlayerDidEnterFullscreenNotification,
                                 kMoviePlayerDidExitFullscreenNotification})
            NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const Notification& n) { posted.push_back(n.name); });
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The observer is removed before the base teardown, since the closures capture this and
        // must not run once the fixture is gone.
        NotificationCenter::defaultCenter().removeObserver(this);
        MainThreadFixture::TearDown();
    }

    std::vector<std::string> posted;
    std::shared_ptr<Window> window;
};

TEST_F(MoviePlayerViewTest, PlaysFullScreenUntilDoneWithANotificationEachWay) {
    auto player = MoviePlayerView::playFullscreen("http://example.com/clips/keynote.mp4?x=1");
    EXPECT_EQ(posted, std::vector<std::string>{kMoviePlayerDidEnterFullscreenNotification});
    EXPECT_EQ(MoviePlayerView::current(), player);
    EXPECT_EQ(player->superview(), window);
    EXPECT_EQ(player->frame(), window->bounds());

    TouchDriver(window).tap(*player->doneButton());
    EXPECT_EQ(posted, (std::vector<std::string>{kMoviePlayerDidEnterFullscreenNotification,
                                                kMoviePlayerDidExitFullscreenNotification}));
    EXPECT_FALSE(player->superview());
    EXPECT_EQ(MoviePlayerView::current(), nullptr);
    // A second done after the player has left must post nothing, so the count stays at 2.
    player->done();  // once only
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(MoviePlayerViewTest, AnotherMovieEndsTheOnePlaying) {
    auto first = MoviePlayerView::playFullscreen("a.mp4");
    // Starting b.mp4 while a.mp4 plays ends the first player, so its exit notification falls
    // between the two enter notifications.
    auto second = MoviePlayerView::playFullscreen("b.mp4");
    EXPECT_EQ(posted, (std::vector<std::string>{kMoviePlayerDidEnterFullscreenNotification,
                                                kMoviePlayerDidExitFullscreenNotification,
                                                kMoviePlayerDidEnterFullscreenNotification}));
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(MoviePlayerView::current(), second);
}

}  // namespace
}  // namespace platform::ui
