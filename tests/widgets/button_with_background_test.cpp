/*
 * Checks ButtonWithBackground, a button that replaces each state's background image with a
 * stretchable copy whose caps depend on the image size and the button's tag. Stretching happens on
 * awakeFromNib or prepareButtonImages. The stretched image keeps the original size and shares its
 * pixel data. The tests cover how the tag picks the stretched column, images set per state, a
 * button with no images, and a button built from a registered interface file.
 */
#include "widgets/button_with_background.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/ui/interface_file_registry.h"
#include "tests/support/main_pump.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::graphics::Bitmap;
using platform::graphics::BitmapPtr;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::ControlState;
using platform::ui::InterfaceFileRegistry;
using platform::ui::InterfaceLoadContext;

// Builds a uniform RGBA bitmap of width x height pixels with every byte set to 200. The scale
// argument lets one case give a pixel size that differs from its point size.
BitmapPtr blankImage(int width, int height, float scale = 1) {
    return Bitmap::withPixels(
        width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 200),
        scale);
}

class ButtonWithBackgroundTest : public kalvani::testing::MainThreadFixture {};

TEST_F(ButtonWithBackgroundTest, TheTagChoosesTheStretchedColumn) {
    struct Case {
        int tag;
        BitmapPtr image;
        int leftCap;
        int topCap;
    };
    // Tag 0 puts each cap at the middle, with halves rounding up: width 21 gives 11 and width 20
    // gives 10, height 30 gives 15 and 31 gives 16. Tags 1 and 5 give width - 1 = 20, and tags -1
    // and -3 give 1. The top cap stays at the middle whatever the tag. A 42 by 60 image at scale 2
    // matches the 21 by 30 case.
    const std::vector<Case> cases = {
        {0, blankImage(21, 30), 11, 15},    {1, blankImage(21, 30), 20, 15},
        {-1, blankImage(21, 30), 1, 15},    {5, blankImage(21, 30), 20, 15},
        {-3, blankImage(21, 30), 1, 15},    {0, blankImage(20, 31), 10, 16},
        {0, blankImage(42, 60, 2), 11, 15},  // caps are in points
    };
    for (const auto& c : cases) {
        ButtonWithBackground button(Rect(0, 0, 100, 40));
        button.setTag(c.tag);
        button.setBackgroundImage(c.image, ControlState::Normal);
        // Waking stretches every listed state, including Highlighted and Selected, which had no
        // image of their own.
        button.awakeFromNib();
        for (unsigned state :
             {ControlState::Normal, ControlState::Highlighted, ControlState::Selected}) {
            auto stretched = button.backgroundImageForState(state);
            ASSERT_NE(stretched, nullptr) << "tag " << c.tag << " state " << state;
            EXPECT_EQ(stretched->leftCapWidth(), c.leftCap)
                << "tag " << c.tag << " state " << state;
            EXPECT_EQ(stretched->topCapHeight(), c.topCap) << "tag " << c.tag << " state " << state;
            EXPECT_EQ(stretched->size(), c.image->size());
            EXPECT_EQ(&stretched->rgba(), &c.image->rgba());  // the same pixels
        }
    }
}

TEST_F(ButtonWithBackgroundTest, EachStateStretchesItsOwnImage) {
    ButtonWithBackground button(Rect(0, 0, 100, 40));
    auto normal = blankImage(21, 30);
    auto pressed = blankImage(40, 20);
    button.setBackgroundImage(normal, ControlState::Normal);
    button.setBackgroundImage(pressed, ControlState::Highlighted);
    // prepareButtonImages stretches the images directly, without going through awakeFromNib.
    button.prepareButtonImages();
    EXPECT_EQ(button.backgroundImageForState(ControlState::Normal)->leftCapWidth(), 11);
    // The pressed image is 40 by 20, so with tag 0 its caps are 40 / 2 = 20 and 20 / 2 = 10,
    // independent of the normal image's 11.
    EXPECT_EQ(button.backgroundImageForState(ControlState::Highlighted)->leftCapWidth(), 20);
    EXPECT_EQ(button.backgroundImageForState(ControlState::Highlighted)->topCapHeight(), 10);
    // The selected state had none of its own: it now has a stretched copy of the normal one.
    auto selected = button.backgroundImageForState(ControlState::Selected);
    EXPECT_NE(selected, button.backgroundImageForState(ControlState::Normal));
    EXPECT_EQ(&selected->rgba(), &normal->rgba());
    // Disabled was not prepared: it falls back to the normal image.
    EXPECT_EQ(button.backgroundImageForState(ControlState::Disabled),
              button.backgroundImageForState(ControlState::Normal));
}

TEST_F(ButtonWithBackgroundTest, WithoutBackgroundImagesNothingChanges) {
    ButtonWithBackground button(Rect(0, 0, 100, 40));
    button.awakeFromNib();
    for (unsigned state :
         {ControlState::Normal, ControlState::Highlighted, ControlState::Selected}) {
        // With no normal image there is nothing to copy, so Highlighted and Selected stay empty as
        // well.
        EXPECT_EQ(button.backgroundImageForState(state), nullptr);
    }
}

TEST_F(ButtonWithBackgroundTest, AButtonFromAnInterfaceFileIsStretchedWhenItWakes) {
    auto image = blankImage(21, 30);
    // The builder runs on load and sets tag 1 and a normal image, so the caps seen afterwards show
    // that awakeFromNib ran during loading.
    InterfaceFileRegistry::shared().registerFile(
        "ButtonWithBackground", [image](InterfaceLoadContext& context) {
            auto button = context.makeTopLevel<ButtonWithBackground>(Rect(0, 0, 100, 40));
            button->setTag(1);
            button->setBackgroundImage(image, ControlState::Normal);
        });
    auto button = utils::fromNib<ButtonWithBackground>();
    // The entry is unregistered before any ASSERT, so a failure cannot leave it in the shared
    // registry for later tests.
    InterfaceFileRegistry::shared().unregisterFile("ButtonWithBackground");
    ASSERT_NE(button, nullptr);
    // Tag 1 on a 21 by 30 image gives a left cap of 21 - 1 = 20 and a top cap of 30 / 2 = 15.
    EXPECT_EQ(button->backgroundImageForState(ControlState::Normal)->leftCapWidth(), 20);
    EXPECT_EQ(button->backgroundImageForState(ControlState::Normal)->topCapHeight(), 15);
}

}  // namespace
}  // namespace kalvani
