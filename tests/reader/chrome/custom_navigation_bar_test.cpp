/*
 * Tests CustomNavigationBar as loaded from a navigation controller's interface file: its phone and
 * tablet backgrounds, the title label it builds for each update, and the back buttons it makes per
 * orientation and places on items. The fixture loads a fresh controller around a new root for each
 * bar, and registers the reader interface files first so that loading can find them. Helpers
 * reduce images to names and dig the custom back button out of an item, so failures print readable
 * values.
 */
#include "reader/chrome/custom_navigation_bar.h"

#include <gtest/gtest.h>

#include "platform/foundation/device.h"
#include "platform/graphics/color.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_item.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "reader/chrome/custom_view_controller.h"
#include "reader/reader_interfaces.h"
#include "tests/support/core/app_fixture.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ControlState;
using platform::ui::InterfaceOrientation;

// The bar of a navigation controller loaded from its interface file.
class CustomNavigationBarTest : public testing::AppFixture {
  protected:
    // The interface files must be registered before any controller is loaded from them.
    void SetUp() override {
        AppFixture::SetUp();
        registerReaderInterfaceFiles();
    }
    std::shared_ptr<CustomNavigationBar> loadBar() {
        root_ = std::make_shared<CustomViewController>();
        navigation_ = CustomNavigationController::loadWithRootViewController(root_);
        // Asking for the view forces loading, which is what creates the custom bar.
        navigation_->view();
        return navigation_->customNavigationBar();
    }
    static std::string imageName(const platform::graphics::BitmapPtr& image) {
        // A missing image becomes an empty name, so a comparison fails with a readable message
        // instead of dereferencing null.
        return image ? image->name() : "";
    }
    std::shared_ptr<Button> backButton(platform::ui::NavigationItem& item) {
        const auto& left = item.leftBarButtonItem();
        // Yields null when the item has no left item or its custom view is not a Button.
        return left ? std::dynamic_pointer_cast<Button>(left->customView()) : nullptr;
    }

    std::shared_ptr<CustomViewController> root_;
    std::shared_ptr<CustomNavigationController> navigation_;
};

TEST_F(CustomNavigationBarTest, APhoneBarHasAPortraitAndALandscapeBackground) {
    auto bar = loadBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(imageName(bar->backgroundImage()), "navbar@2x.png");
    EXPECT_EQ(imageName(bar->backgroundImageLandscape()), "navbar_landscape@2x.png");
}

// A tablet uses the portrait background in landscape as well, so the two images are the same
// object.
TEST_F(CustomNavigationBarTest, ATabletBarKeepsThePortraitBackgroundInLandscape) {
    restartAs(platform::DeviceFacts::tablet());
    auto bar = loadBar();
    EXPECT_EQ(bar->backgroundImageLandscape(), bar->backgroundImage());
}

TEST_F(CustomNavigationBarTest, TheTitleIsALabelOfItsOwnCentredByItsWidth) {
    auto bar = loadBar();
    auto& item = *root_->navigationItem();
    item.setTitle(std::string("Избранное"));
    // The title becomes the item's title view and fills the bar's bounds, with bold 20-point grey
    // text on a white shadow one point below. No left button is added when back is not shown.
    bar->setTitleFromNavigationItem(item, /*showBack=*/false, InterfaceOrientation::Portrait);
    const auto title = bar->customTitle();
    ASSERT_TRUE(title);
    EXPECT_EQ(item.titleView(), title);
    EXPECT_EQ(title->frame(), bar->bounds());
    EXPECT_EQ(title->text(), "Избранное");
    EXPECT_EQ(title->font(), platform::graphics::Font::boldSystemFont(20));
    EXPECT_EQ(title->textColor(), Color::fromWhite(117.0f / 255.0f, 1));
    EXPECT_EQ(title->shadowColor(), Color::white());
    EXPECT_EQ(title->shadowOffset(), (platform::graphics::Size{0, 1}));
    EXPECT_EQ(title->textAlignment(), platform::graphics::TextAlignment::Center);
    EXPECT_FALSE(item.leftBarButtonItem());

    // Each update makes a new label; the bar centres it by its own width, rounded.
    bar->setTitleFromNavigationItem(item, false, InterfaceOrientation::Portrait);
    EXPECT_NE(bar->customTitle(), title);
    // Narrows the label to 101 points so the layout has to recentre it.
    bar->customTitle()->setFrame(Rect(0, 0, 101, 44));
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    // Half of the 219 points left beside the label is 109.5, which rounds to 110.
    EXPECT_EQ(utils::left(*bar->customTitle()), 110);  // round(219 / 2)
}

TEST_F(CustomNavigationBarTest, TheBackButtonTakesTheLookOfItsOrientation) {
    // Phone landscape in either direction gets the shorter 25-point button and its own image; a
    // tablet in landscape keeps the 31-point portrait look. The width is 70 in every case.
    const struct {
        bool tablet;
        InterfaceOrientation orientation;
        float height;
        const char* image;
    } cases[] = {
        {false, InterfaceOrientation::Portrait, 31, "back@2x.png"},
        {false, InterfaceOrientation::LandscapeLeft, 25, "back_landscape@2x.png"},
        {false, InterfaceOrientation::LandscapeRight, 25, "back_landscape@2x.png"},
        {true, InterfaceOrientation::LandscapeLeft, 31, "back@2x.png"},
    };
    for (const auto& c : cases) {
        // Only the last case restarts as a tablet, so the phone cases run before it.
        if (c.tablet) restartAs(platform::DeviceFacts::tablet());
        auto bar = loadBar();
        auto button = bar->createCustomBackButtonForOrientation(c.orientation);
        EXPECT_EQ(utils::size(*button), (platform::graphics::Size{70, c.height}));
        EXPECT_EQ(button->titleForState(ControlState::Normal), "Назад");
        EXPECT_EQ(imageName(button->backgroundImageForState(ControlState::Normal)), c.image);
        EXPECT_EQ(button->titleColorForState(ControlState::Normal),
                  Color::fromWhite(117.0f / 255.0f, 1));
        EXPECT_EQ(button->titleColorForState(ControlState::Highlighted),
                  Color::fromWhite(128.0f / 255.0f, 1));
        // The title is nudged one point up and five points in from the left, and the button keeps
        // its distance from the right edge as the bar resizes.
        EXPECT_EQ(button->contentEdgeInsets(), (platform::graphics::EdgeInsets{-1, 5, 0, 0}));
        EXPECT_EQ(button->autoresizingMask(), platform::ui::Autoresizing::FlexibleLeftMargin);
    }
}

TEST_F(CustomNavigationBarTest, WithBackTheItemGetsABackButtonThatPops) {
    auto bar = loadBar();
    auto second = std::make_shared<CustomViewController>();
    // Pushes without animation, so the stack has two screens at once and back has something to
    // pop.
    navigation_->pushViewController(second, /*animated=*/false);
    bar->setTitleFromNavigationItem(*second->navigationItem(), /*showBack=*/true,
                                    InterfaceOrientation::Portrait);
    ASSERT_TRUE(backButton(*second->navigationItem()));
    // Calling back on the bar pops one screen, leaving only the root.
    bar->back();
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);

    // Without back, a left button the item has is left alone.
    platform::ui::NavigationItem item(std::string("X"));
    // An item with its own left button and back off must keep that exact button object.
    auto own = std::make_shared<platform::ui::BarButtonItem>(std::make_shared<Button>());
    item.setLeftBarButtonItem(own);
    bar->setTitleFromNavigationItem(item, /*showBack=*/false, InterfaceOrientation::Portrait);
    EXPECT_EQ(item.leftBarButtonItem(), own);
}

}  // namespace
}  // namespace kalvani
