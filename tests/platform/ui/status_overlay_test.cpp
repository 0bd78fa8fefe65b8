/*
 * Checks the shared status overlay. currentOverlay hands back one instance, and showCompleted puts
 * it above everything else in the key window, centred. A timer takes it down after kHideDelay
 * unless a newer text restarts that wait. The fixture's makeWindow supplies the key window;
 * without one, the overlay still reports that it is showing.
 */
#include "platform/ui/status_overlay.h"

#include <gtest/gtest.h>

#include "platform/ui/window.h"
#include "tests/platform/ui/recording_controller.h"

namespace platform::ui {
namespace {

class StatusOverlayTest : public testing::ControllerTest {};

TEST_F(StatusOverlayTest, ShowsOnTopOfTheKeyWindowAndHidesAfterItsDelay) {
    auto window = makeWindow();
    window->addSubview(std::make_shared<View>(window->bounds()));
    auto overlay = StatusOverlay::currentOverlay();
    EXPECT_EQ(StatusOverlay::currentOverlay(), overlay);

    overlay->showCompleted("Сохранено!");
    EXPECT_TRUE(overlay->isShowing());
    EXPECT_EQ(overlay->text(), "Сохранено!");
    EXPECT_EQ(window->subviews().back(), overlay);
    EXPECT_EQ(overlay->center(), window->center());

    advance(StatusOverlay::kHideDelay - 0.01);
    EXPECT_TRUE(overlay->isShowing());
    // This is 0.01 past the delay, so the hide has run and the overlay has left the window.
    advance(0.02);
    EXPECT_FALSE(overlay->isShowing());
    EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(StatusOverlayTest, ANewTextRestartsTheDelayAndEveryTextIsRecorded) {
    makeWindow();
    auto overlay = StatusOverlay::currentOverlay();
    overlay->showCompleted("Сохранено!");
    advance(StatusOverlay::kHideDelay / 2);
    overlay->showCompleted("Удалено!");
    // The second show, at half a delay, pushes the hide to 1.5 delays; this point, just past one
    // delay, falls between the two.
    advance(StatusOverlay::kHideDelay / 2 + 0.01);
    EXPECT_TRUE(overlay->isShowing());  // the first show's hide no longer counts
    EXPECT_EQ(overlay->text(), "Удалено!");
    advance(StatusOverlay::kHideDelay / 2);
    EXPECT_FALSE(overlay->isShowing());
    EXPECT_EQ(overlay->shownTexts(), (std::vector<std::string>{"Сохранено!", "Удалено!"}));
}

TEST_F(StatusOverlayTest, HideTakesItDownAtOnceAndWorksWithoutAWindow) {
    auto overlay = StatusOverlay::currentOverlay();
    overlay->hide();  // not showing: nothing happens
    EXPECT_FALSE(overlay->isShowing());

    overlay->showCompleted("Отправлено!");  // no key window: still shows, headless
    EXPECT_TRUE(overlay->isShowing());
    overlay->hide();
    EXPECT_FALSE(overlay->isShowing());
    // When the pending hide timer fires on an overlay that is already down, nothing changes.
    advance(StatusOverlay::kHideDelay);
    EXPECT_FALSE(overlay->isShowing());
    EXPECT_EQ(overlay->shownTexts(), std::vector<std::string>{"Отправлено!"});
}

}  // namespace
}  // namespace platform::ui
