/*
 * Loads a CustomTabBar from its nib and lays it out at given widths. It checks the button
 * positions and the image and title insets by status-bar orientation. It also checks which
 * delegate call a button press makes and how selection follows. SetUp registers the reader
 * interface files before loading the bar and gives it a recording delegate. TearDown puts the
 * status-bar orientation back to 1, so the next test starts from the same value.
 */
#include "reader/tab_shell/custom_tab_bar.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "reader/reader_interfaces.h"
#include "tests/support/core/app_fixture.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::graphics::EdgeInsets;

class RecordingTabBarDelegate : public CustomTabBarDelegate {
  public:
    // Each callback appends its own name, so tests can compare the exact order of calls.
    void customTabBarDidSelectMain() override { calls.push_back("main"); }
    void customTabBarDidSelectNews() override { calls.push_back("news"); }
    void customTabBarDidSelectFavorite() override { calls.push_back("favorite"); }
    void customTabBarDidSelectLive() override { calls.push_back("live"); }
    void customTabBarSecondTap() override { calls.push_back("second"); }
    std::vector<std::string> calls;
};

class CustomTabBarTest : public testing::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Runs before the bar is loaded from its nib.
        registerReaderInterfaceFiles();
        bar_ = utils::fromNib<CustomTabBar>();
        // The fixture holds `delegate_`, so the delegate lives as long as the test.
        bar_->setDelegate(delegate_);
    }
    void TearDown() override {
        platform::ui::Application::shared().setStatusBarOrientation(1);
        AppFixture::TearDown();
    }
    void layOut(float width) {
        utils::setWidth(*bar_, width);
        // setNeedsLayout followed by layoutIfNeeded makes the layout run now at the new width.
        bar_->setNeedsLayout();
        bar_->layoutIfNeeded();
    }
    std::vector<float> lefts() const {
        std::vector<float> edges;
        for (const auto& button : bar_->buttons()) edges.push_back(utils::left(*button));
        return edges;
    }
    std::vector<bool> selection() const {
        std::vector<bool> selected;
        for (const auto& button : bar_->buttons()) selected.push_back(button->isSelected());
        return selected;
    }

    std::shared_ptr<CustomTabBar> bar_;
    std::shared_ptr<RecordingTabBarDelegate> delegate_ =
        std::make_shared<RecordingTabBarDelegate>();
};

TEST_F(CustomTabBarTest, FourEqualButtonsBetweenMarginsAndSeparators) {
    layOut(320);
    // At width 320 there are four buttons of 76 after a 6-point margin, each a further 77 along:
    // 6, 83, 160 and 237. Each separator sits 1 point left of the button after it.
    EXPECT_EQ(lefts(), (std::vector<float>{6, 83, 160, 237}));
    for (const auto& button : bar_->buttons()) EXPECT_EQ(utils::width(*button), 76);
    EXPECT_EQ(utils::left(*bar_->separator1), 82);
    EXPECT_EQ(utils::left(*bar_->separator2), 159);
    EXPECT_EQ(utils::left(*bar_->separator3), 236);

    // With orientation 4 at width 480 the buttons widen to 116, and the left edges step by 117
    // from 6.
    platform::ui::Application::shared().setStatusBarOrientation(4);
    layOut(480);
    EXPECT_EQ(lefts(), (std::vector<float>{6, 123, 240, 357}));
    for (const auto& button : bar_->buttons()) EXPECT_EQ(utils::width(*button), 116);
}

TEST_F(CustomTabBarTest, InsetsPutTheTitlesBelowTheImagesByOrientation) {
    const struct {
        int orientation;
        EdgeInsets image[4];
        EdgeInsets title[4];
    } cases[] = {
        {1,
         {{-5, 22, 0, 0}, {-6, 20, 0, 0}, {-7, 21, 0, 0}, {-7, 21, 0, 0}},
         {{25, -33, 0, 0}, {25, -33, 0, 0}, {25, -33, 0, 0}, {25, -33, 0, 0}}},
        {3,
         {{-5, 37, 0, 0}, {-6, 38, 0, 0}, {-7, 38, 0, 0}, {-7, 38, 0, 0}},
         {{25, -37, 0, 0}, {25, -36, 0, 0}, {25, -38, 0, 0}, {25, -38, 0, 0}}},
    };
    // Orientation 1 is laid out at 320 and 3 at 480. In both, every title inset starts at 25,
    // while the horizontal values differ by button and orientation.
    for (const auto& c : cases) {
        platform::ui::Application::shared().setStatusBarOrientation(c.orientation);
        layOut(c.orientation == 1 ? 320 : 480);
        const auto buttons = bar_->buttons();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // Streams the orientation and the button index, so a failing case names itself.
            EXPECT_EQ(buttons[i]->imageEdgeInsets(), c.image[i]) << c.orientation << " " << i;
            EXPECT_EQ(buttons[i]->titleEdgeInsets(), c.title[i]) << c.orientation << " " << i;
        }
    }
}

TEST_F(CustomTabBarTest, ChoosingAButtonSelectsItAloneAndTellsWhich) {
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false}));
    bar_->setSelectedIndex(0);
    bar_->buttonNews->setHighlighted(true);
    // Presses on buttons other than the selected one tell the delegate which button, in press
    // order. The selection stays at index 0, and no button is left highlighted.
    bar_->buttonSelected(*bar_->buttonNews);
    bar_->buttonSelected(*bar_->buttonLive);
    bar_->buttonSelected(*bar_->buttonFavorite);
    bar_->buttonSelected(*bar_->buttonMain);
    EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"news", "live", "favorite", "main"}));
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, false}));
    for (const auto& button : bar_->buttons()) EXPECT_FALSE(button->isHighlighted());
}

TEST_F(CustomTabBarTest, TheSelectedButtonAgainIsASecondTap) {
    bar_->setSelectedIndex(2);
    // Pressing the already selected button reports only a second tap and keeps the selection.
    bar_->buttonSelected(*bar_->buttonFavorite);
    EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"second"}));
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true, false}));
    // An index outside the bar changes nothing.
    bar_->setSelectedIndex(7);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true, false}));
}

}  // namespace
}  // namespace kalvani
