/*
 * Tests NewsFilterView, a row of buttons for all news, Mac, iOS and Cydia that reports the chosen
 * prefix to its delegate. The fixture loads the view from its nib, puts it in a key window and
 * drives it with a TouchDriver, while RecordingFilterDelegate keeps every reported prefix in
 * order. The tests check the starting selection and each button's prefix, exact title matching in
 * setSelectedPrefix, taps that report even the button already chosen, and a finger that slides off
 * a button before lifting.
 */
#include "reader/news_list/news_filter_view.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "reader/reader_interfaces.h"
#include "tests/support/core/app_fixture.h"

namespace kalvani {
namespace {

using platform::graphics::Rect;

// Stores each prefix in the order it is reported; nullopt is what the all button reports.
class RecordingFilterDelegate : public NewsFilterViewDelegate {
  public:
    void newsFilterViewDidUpdateWithPrefix(const std::optional<std::string>& prefix) override {
        prefixes.push_back(prefix);
    }
    std::vector<std::optional<std::string>> prefixes;
};

// The filter in a window, tapped with a finger.
class NewsFilterViewTest : public testing::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        registerReaderInterfaceFiles();
        filter_ = NewsFilterView::fromNib();
        // The delegate is set before the view goes into the window, so no report can be missed.
        filter_->setDelegate(delegate_);
        window_ = std::make_shared<platform::ui::Window>(Rect(0, 0, 320, 480));
        window_->addSubview(filter_);
        window_->makeKeyAndVisible();
        // The touch driver is built on the window once it is key and visible, so its touches reach
        // the filter.
        touch_ = std::make_unique<platform::ui::TouchDriver>(window_);
    }
    void TearDown() override {
        // The touch driver is released before the window it was built on, and then the base
        // teardown runs.
        touch_.reset();
        window_.reset();
        AppFixture::TearDown();
    }

    // Goes through the touch driver, so the button's own touch handling is exercised rather than
    // its action being called directly.
    void tap(const std::shared_ptr<platform::ui::Button>& button) { touch_->tap(*button); }

    // Which of all, Mac, iOS and Cydia are selected.
    std::vector<bool> selection() const {
        std::vector<bool> selected;
        // The expected vectors depend on buttons() returning all, Mac, iOS and Cydia in that
        // order.
        for (const auto& button : filter_->buttons()) selected.push_back(button->isSelected());
        return selected;
    }

    std::shared_ptr<NewsFilterView> filter_;
    std::shared_ptr<RecordingFilterDelegate> delegate_ =
        std::make_shared<RecordingFilterDelegate>();
    std::shared_ptr<platform::ui::Window> window_;
    std::unique_ptr<platform::ui::TouchDriver> touch_;
};

TEST_F(NewsFilterViewTest, StartsOnAllWithThePrefixesAsTitles) {
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, false}));
    // The all button has no prefix rather than a title.
    EXPECT_EQ(filter_->prefixByButton(*filter_->buttonAll), std::nullopt);
    EXPECT_EQ(filter_->prefixByButton(*filter_->buttonMac), "Mac");
    EXPECT_EQ(filter_->prefixByButton(*filter_->buttonIos), "iOS");
    EXPECT_EQ(filter_->prefixByButton(*filter_->buttonCydia), "Cydia");
}

TEST_F(NewsFilterViewTest, SelectedPrefixChoosesTheButtonWithThatTitle) {
    const struct {
        std::optional<std::string> prefix;
        std::vector<bool> selected;
    } cases[] = {
        {"Cydia", {false, false, false, true}},
        {"iOS", {false, false, true, false}},
        {std::nullopt, {true, false, false, false}},
        // Titles are compared exactly; a prefix no button has leaves none selected.
        {"ios", {false, false, false, false}},
        {"Твик", {false, false, false, false}},
    };
    // Each case starts from the selection the previous case left; a prefix that no button has
    // clears every button, so "ios" after nullopt leaves all four unselected.
    for (const auto& c : cases) {
        filter_->setSelectedPrefix(c.prefix);
        EXPECT_EQ(selection(), c.selected) << c.prefix.value_or("(none)");
    }
}

TEST_F(NewsFilterViewTest, ATapChoosesAndReportsEvenTheChosenButton) {
    tap(filter_->buttonMac);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false, false}));
    // A second tap on the chosen button reports "Mac" again instead of being ignored.
    tap(filter_->buttonMac);
    tap(filter_->buttonAll);
    EXPECT_EQ(delegate_->prefixes,
              (std::vector<std::optional<std::string>>{"Mac", "Mac", std::nullopt}));
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, false}));
    // No button stays highlighted once the taps have ended.
    for (const auto& button : filter_->buttons()) EXPECT_FALSE(button->isHighlighted());
}

TEST_F(NewsFilterViewTest, AFingerThatSlidesOffReportsNothing) {
    // Converts the iOS button's bounds with a null target view into the coordinates that the touch
    // driver takes, so the touch lands on that button.
    const Rect frame = filter_->buttonIos->convertRectToView(filter_->buttonIos->bounds(), nullptr);
    touch_->beginSession();
    const int finger = touch_->touchDown({frame.midX(), frame.midY()});
    // The finger moves 200 points down, off the button, before lifting: nothing is reported, the
    // highlight is cleared and the all button stays selected.
    touch_->touchMove(finger, {frame.midX(), frame.midY() + 200});
    touch_->touchUp(finger);
    touch_->endSession();
    EXPECT_TRUE(delegate_->prefixes.empty());
    EXPECT_FALSE(filter_->buttonIos->isHighlighted());
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, false}));
}

}  // namespace
}  // namespace kalvani
