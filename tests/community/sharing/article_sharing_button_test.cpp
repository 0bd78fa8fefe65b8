/*
 * Checks ArticleSharingButton's per-service pictures and its behaviour as a square that forwards
 * taps. Each service 0 to 6 has distinct on and off pictures, and other numbers throw a platform
 * exception. The second test builds a Twitter button and a show-more button with one recording
 * delegate. It fires their controls' touch events and checks which delegate method each one calls.
 * It also checks that updateImage changes the picture and accessibility label for a service button
 * but leaves the show-more picture alone.
 */
#include "community/sharing/article_sharing_button.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

// Records each delegate call: service taps in order, and a count of show-more taps.
class RecordingButtonDelegate : public ArticleSharingButtonDelegate {
  public:
    void articleSharingButtonDidTapWithType(int service) override { tapped.push_back(service); }
    void articleSharingButtonShowMoreDidTap() override { ++more; }
    std::vector<int> tapped;
    int more = 0;
};

class ArticleSharingButtonTest : public testing::MainThreadFixture {};

TEST_F(ArticleSharingButtonTest, EveryServiceHasBothPicturesAndNumbersBeyondSixAreWrong) {
    for (int service = 0; service <= 6; ++service) {
        EXPECT_TRUE(ArticleSharingButton::imageForType(service, true)) << service;
        EXPECT_TRUE(ArticleSharingButton::imageForType(service, false)) << service;
        // Comparing PNG bytes proves the connected and unconnected pictures actually differ, not
        // just that both exist.
        EXPECT_NE(ArticleSharingButton::imageForType(service, true)->pngData(),
                  ArticleSharingButton::imageForType(service, false)->pngData());
    }
    EXPECT_TRUE(ArticleSharingButton::showMoreImage());
    for (int wrong : {7, -1}) {
        // 7 and -1 must throw; reaching ADD_FAILURE means no exception was raised for that number.
        try {
            ArticleSharingButton::imageForType(wrong, true);
            ADD_FAILURE() << wrong;
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.name(), "error");
            EXPECT_EQ(e.reason(), "wrong type");
        }
    }
}

TEST_F(ArticleSharingButtonTest, AButtonFillsItsSquareAndTellsItsDelegate) {
    auto delegate = std::make_shared<RecordingButtonDelegate>();
    // Built as not connected, so the label starts as "(off)" and updateImage(true) can be seen
    // switching it.
    auto twitter = ArticleSharingButton::buttonWithService(2, /*connected=*/false);
    auto more = ArticleSharingButton::showMoreButton();
    twitter->setDelegate(delegate);
    more->setDelegate(delegate);
    // The button is a 36-point square at the origin, and its inner control fills the whole square.
    EXPECT_EQ(twitter->frame(), platform::graphics::Rect(0, 0, 36, 36));
    EXPECT_EQ(twitter->button()->frame(), twitter->bounds());
    // Sending TouchUpInside straight to the controls checks the wiring to the delegate without hit
    // testing.
    twitter->button()->sendActionsForControlEvents(platform::ui::ControlEvent::TouchUpInside);
    more->button()->sendActionsForControlEvents(platform::ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate->tapped, std::vector<int>{2});
    EXPECT_EQ(delegate->more, 1);

    const auto picture = [](const ArticleSharingButton& button) {
        return button.button()->imageForState(platform::ui::ControlState::Normal)->pngData();
    };
    // The label is the service name plus its state; it follows updateImage.
    EXPECT_EQ(twitter->button()->accessibilityLabel(), "Twitter (off)");
    twitter->updateImage(true);
    EXPECT_EQ(picture(*twitter), ArticleSharingButton::imageForType(2, true)->pngData());
    EXPECT_EQ(twitter->button()->accessibilityLabel(), "Twitter (on)");
    // The show-more picture is kept and compared after updateImage(true), because that button has
    // no connected state.
    const auto moreImage = picture(*more);
    more->updateImage(true);
    EXPECT_EQ(picture(*more), moreImage);
}

}  // namespace
}  // namespace kalvani
