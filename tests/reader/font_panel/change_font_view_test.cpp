/*
 * Tests the font-size panel, which is shown over a full-screen view with a delegate that cycles
 * through four steps. The tests tap its buttons, check how they dim and how the screen reader
 * reads them, tap on and around the panel, and check where it is laid out for each device idiom
 * and status-bar orientation. Every test opens the panel through the fixture's open, which
 * replaces the shared delegate and lets time pass until the panel has appeared. The tracker
 * installed in SetUp records the analytics events and page views that are checked at the end.
 */
#include "reader/font_panel/change_font_view.h"

#include <gtest/gtest.h>

#include "platform/foundation/device.h"
#include "platform/services/analytics_tracker.h"
#include "platform/simulator/screen_reader.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "reader/reader_interfaces.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

// A delegate at a font step that answers as the article page does.
struct Steps : ChangeFontViewDelegate {
    explicit Steps(int start) : step(start) {}
    bool changeFontViewDidEnlargeFont() override { return move(+1); }
    bool changeFontViewDidReduceFont() override { return move(-1); }
    bool move(int delta) {
        // Adding 4 before the modulo keeps the sum non-negative, so reducing from 0 gives (0 - 1 +
        // 4) % 4 = 3. The answer is true only when the new step is 1 or 2, so enlarging from 2 to
        // 3 answers false.
        step = (step + delta + 4) % 4;
        return step == 1 || step == 2;
    }
    int step;
};

class ChangeFontViewTest : public testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        registerReaderInterfaceFiles();
        platform::services::AnalyticsTracker::install(tracker);
        makeScreen();
    }

    void makeScreen() {
        window = std::make_shared<platform::ui::Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        screen = std::make_shared<platform::ui::View>(window->bounds());
        window->addSubview(screen);
    }

    std::shared_ptr<ChangeFontView> open(int step) {
        steps = std::make_shared<Steps>(step);
        // The two flags are derived from the step: open(3) passes false and true, open(0) passes
        // true and false, and steps 1 and 2 pass both as true.
        auto panel = ChangeFontView::showInView(screen, steps, step < 3, step != 0);
        panel->layoutIfNeeded();
        // Running the main pump for 0.3 s lets the showing animation finish, so a test can read an
        // alpha of 1 straight after open.
        advance(0.3);
        return panel;
    }

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::View> screen;
    std::shared_ptr<Steps> steps;
    // A fresh tracker is made for each test and installed in SetUp, so the recorded events start
    // empty.
    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();
};

TEST_F(ChangeFontViewTest, TheButtonsFollowTheDelegatesAnswers) {
    auto panel = open(3);
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(panel->frame(), screen->bounds());
    EXPECT_FALSE(panel->canEnlarge());
    EXPECT_TRUE(panel->canReduce());
    platform::ui::TouchDriver driver(window);
    driver.tap(*panel->reduceButton());
    // Reducing from 3 moves to 2, a middle step, so both directions become usable again.
    EXPECT_EQ(steps->step, 2);
    EXPECT_TRUE(panel->canEnlarge());
    EXPECT_TRUE(panel->canReduce());
    // The first panel is removed before the second is opened, so the screen holds only one panel
    // at a time.
    panel->removeFromSuperview();

    panel = open(1);
    driver.tap(*panel->enlargeButton());
    EXPECT_TRUE(panel->canEnlarge());
    driver.tap(*panel->enlargeButton());
    // Step 1 is enlarged twice, giving 2 and then 3. The second answer is false, which disables
    // enlarging.
    EXPECT_EQ(steps->step, 3);
    EXPECT_FALSE(panel->canEnlarge());
    EXPECT_TRUE(panel->canReduce());
    // The panel stays open through several steps.
    EXPECT_EQ(panel->superview(), screen);

    std::vector<std::string> actions;
    for (const auto& event : tracker->events())
        if (event.category == "ChangeFont") actions.push_back(event.action);
    // The three actions come in tap order: one from the first panel and two from the second. There
    // is one page view for each panel that was shown.
    EXPECT_EQ(actions, (std::vector<std::string>{"Reduce", "Enlarge", "Enlarge"}));
    EXPECT_EQ(tracker->pageviews(), (std::vector<std::string>{"ChangeFont", "ChangeFont"}));
}

TEST_F(ChangeFontViewTest, AStepButtonThatCannotBeUsedIsDrawnDimmed) {
    const auto shown = [](const std::shared_ptr<platform::ui::Button>& button) {
        // The dimming is read from the alpha of the button's image view, not from the button
        // itself.
        return button->imageView()->alpha();
    };
    auto panel = open(3);
    EXPECT_LT(shown(panel->enlargeButton()), 0.5f) << "the largest step";
    EXPECT_EQ(shown(panel->reduceButton()), 1);
    platform::ui::TouchDriver driver(window);
    driver.tap(*panel->reduceButton());
    EXPECT_EQ(shown(panel->enlargeButton()), 1);
    EXPECT_EQ(shown(panel->reduceButton()), 1);
    panel->removeFromSuperview();

    panel = open(1);
    driver.tap(*panel->reduceButton());
    // Reducing from 1 reaches step 0, the lower end, where move answers false.
    EXPECT_EQ(steps->step, 0);
    EXPECT_LT(shown(panel->reduceButton()), 0.5f) << "the smallest step";
    EXPECT_EQ(shown(panel->enlargeButton()), 1);
}

// At either end of the steps the button that cannot be used reads as disabled, with no number,
// as the picture dims it; the other keeps its number.
TEST_F(ChangeFontViewTest, AtEitherEndTheButtonThatCannotBeUsedReadsDisabled) {
    struct Case {
        int start;
        bool enlarge;  // the button tapped, once, to reach the end
        const char* reads;
    };
    // Each case taps once: from 2 an enlarge reaches 3, the top end, and from 1 a reduce reaches
    // 0, the bottom end.
    for (const Case& c :
         {Case{2, true, "[2] Уменьшить шрифт\n     Увеличить шрифт (disabled)\n"},
          Case{1, false, " Уменьшить шрифт (disabled)\n     [2] Увеличить шрифт\n"}}) {
        auto panel = open(c.start);
        platform::ui::TouchDriver driver(window);
        driver.tap(c.enlarge ? *panel->enlargeButton() : *panel->reduceButton());
        // Time passes again after the tap so the new button state has settled before the screen is
        // read.
        advance(0.3);
        // The whole window is read with the phone layout, and the case's text only has to appear
        // somewhere within it.
        const std::string text = platform::simulator::readScreen(*window, "phone").text;
        EXPECT_NE(text.find(c.reads), std::string::npos) << text;
        panel->removeFromSuperview();
    }
}

TEST_F(ChangeFontViewTest, ATouchOnThePanelKeepsItATouchOutsideClosesIt) {
    auto panel = open(1);
    // Converting to a null view gives the panel image's frame in window coordinates, which the
    // touch driver uses.
    const Rect onPanel =
        panel->panelImageView()->convertRectToView(panel->panelImageView()->bounds(), nullptr);
    platform::ui::TouchDriver driver(window);
    // Between the two buttons, on the panel's own background.
    driver.tap(Point{onPanel.midX(), onPanel.minY() + 2});
    advance(0.5);
    EXPECT_EQ(panel->superview(), screen);

    // A point 4 above the panel's top edge is outside it. The alpha drops to 0 at once, and the
    // panel leaves its superview after 0.3 s more.
    driver.tap(Point{onPanel.midX(), onPanel.minY() - 4});
    EXPECT_EQ(panel->alpha(), 0);
    advance(0.3);
    EXPECT_EQ(panel->superview(), nullptr);

    // A sideways drag outside closes it as a tap does.
    panel = open(1);
    // The pan stays at y 100 and runs rightwards from x 100 to 200, well above the panel.
    driver.pan(Point{100, 100}, {{Point{140, 100}, Point{300, 0}}, {Point{200, 100}, Point{}}});
    advance(0.3);
    EXPECT_EQ(panel->superview(), nullptr);
}

TEST_F(ChangeFontViewTest, ThePanelSitsNearTheBottomByIdiomAndOrientation) {
    struct Case {
        bool tablet;
        int orientation;
        float bottomGap;
        float left;
    };
    // Each case gives the expected container left edge and its gap to the panel's bottom. A
    // negative gap means the container reaches past the bottom edge.
    const Case cases[] = {
        {false, 1, 5, -8},
        {false, 3, -4, 13},
        {true, 1, 5, 52},
        {true, 4, 5, 90},
    };
    for (const auto& c : cases) {
        // Device facts are reset before each configure, so no case inherits the idiom set by the
        // one before it.
        platform::Device::resetForTesting();
        platform::Device::configure(c.tablet ? platform::DeviceFacts::tablet()
                                             : platform::DeviceFacts::phone());
        platform::ui::Application::shared().setStatusBarOrientation(c.orientation);
        auto panel = open(1);
        // Layout is forced again so the container frame is computed under this case's idiom and
        // orientation.
        panel->setNeedsLayout();
        panel->layoutIfNeeded();
        const Rect container = panel->containerView()->frame();
        EXPECT_EQ(container.minX(), c.left);
        // The gap is the panel's height minus the container's bottom edge.
        EXPECT_EQ(panel->bounds().size.height - container.maxY(), c.bottomGap);
        panel->removeFromSuperview();
    }
}

}  // namespace
}  // namespace kalvani
