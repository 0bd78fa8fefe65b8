/*
 * Checks CustomButton, a base button whose awakeFromNib styles the button from six values a
 * subclass must supply: height, text size, two image names and two text colours. StyledButton
 * answers each value from an optional field. When a field is reset, it falls back to the base,
 * which throws an abstract-method exception. The fixture writes two PNG files into a temporary
 * folder for the process and points the main bundle's resources there, so the image names load
 * from disk. The tests cover the styled result, missing images, each missing value, and the base
 * class on its own.
 */
#include "widgets/custom_button.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/exception.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/ui/label.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

namespace fs = std::filesystem;
using platform::Bundle;
using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::ControlState;

// A subclass that answers the values it was given and leaves the others to the base.
class StyledButton : public CustomButton {
  public:
    // A set field makes the matching override answer with its value; reset() makes the override
    // defer to CustomButton instead.
    std::optional<float> height = 37;
    std::optional<int> size = 13;
    std::optional<std::string> image = "custom_button_test";
    std::optional<std::string> pressedImage = "custom_button_test_pressed";
    std::optional<Color> color = Color::fromBytes(10, 20, 30);
    std::optional<Color> disabledColor = Color::fromBytes(200, 200, 200);

    float buttonHeight() const override { return height ? *height : CustomButton::buttonHeight(); }
    int textSize() const override { return size ? *size : CustomButton::textSize(); }
    std::string imageName() const override { return image ? *image : CustomButton::imageName(); }
    std::string pressedImageName() const override {
        return pressedImage ? *pressedImage : CustomButton::pressedImageName();
    }
    Color textColor() const override { return color ? *color : CustomButton::textColor(); }
    Color disabledTextColor() const override {
        return disabledColor ? *disabledColor : CustomButton::disabledTextColor();
    }
};

// Passes only when the call throws a platform::Exception named error with reason abstract method.
// A normal return records a failure, and any other exception type escapes this helper.
void expectAbstract(const std::function<void()>& call, const std::string& what) {
    try {
        call();
        ADD_FAILURE() << what << " did not throw";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "error") << what;
        EXPECT_EQ(e.reason(), "abstract method") << what;
    }
}

class CustomButtonTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing files.
        folder = fs::temp_directory_path() / ("custom_button_test_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        writeImage("custom_button_test.png", 30, 25);          // left cap round(12.5) = 13
        writeImage("custom_button_test_pressed.png", 30, 31);  // its own half height would be 16
        // From here on resources are looked up in this folder, so StyledButton's image names
        // resolve to the files just written.
        Bundle::main().setResourcePath(folder.string());
    }
    void TearDown() override {
        fs::remove_all(folder);
        MainThreadFixture::TearDown();
    }

    // Writes a uniform RGBA bitmap of the given size, every byte 90, as PNG data in binary mode.
    void writeImage(const std::string& name, int width, int height) {
        auto image = Bitmap::withPixels(
            width, height,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 90));
        std::ofstream(folder / name, std::ios::binary) << image->pngData();
    }

    fs::path folder;
};

TEST_F(CustomButtonTest, WakingStylesTheButtonFromTheSixValues) {
    StyledButton button;
    button.setFrame(Rect(10, 20, 120, 50));
    button.awakeFromNib();

    // Waking keeps the frame's origin and width and changes only the height, to the 37 that
    // buttonHeight answers.
    EXPECT_EQ(button.frame(), Rect(10, 20, 120, 37));

    auto normal = button.backgroundImageForState(ControlState::Normal);
    auto pressed = button.backgroundImageForState(ControlState::Highlighted);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(normal->size(), (Size{30, 25}));
    // The pressed image keeps its own 30 by 31 size even though its caps come from the normal one.
    EXPECT_EQ(pressed->size(), (Size{30, 31}));
    // Both stretch by the first image's caps.
    EXPECT_EQ(normal->leftCapWidth(), 13);
    EXPECT_EQ(normal->topCapHeight(), 0);
    EXPECT_EQ(pressed->leftCapWidth(), 13);
    EXPECT_EQ(pressed->topCapHeight(), 0);

    // The title uses a bold system font at textSize. Normal and Highlighted share textColor, and
    // Disabled takes disabledTextColor.
    EXPECT_EQ(button.titleLabel()->font(), Font::boldSystemFont(13));
    EXPECT_EQ(button.titleColorForState(ControlState::Normal), Color::fromBytes(10, 20, 30));
    EXPECT_EQ(button.titleColorForState(ControlState::Highlighted), Color::fromBytes(10, 20, 30));
    EXPECT_EQ(button.titleColorForState(ControlState::Disabled), Color::fromBytes(200, 200, 200));
}

TEST_F(CustomButtonTest, MissingImagesLeaveNoBackground) {
    StyledButton button;
    button.image = "no_such_image";
    button.pressedImage = "no_such_image_either";
    button.awakeFromNib();
    // Missing images leave Normal and Highlighted without a background but do not stop the
    // styling, since the font is still set.
    EXPECT_EQ(button.backgroundImageForState(ControlState::Normal), nullptr);
    EXPECT_EQ(button.backgroundImageForState(ControlState::Highlighted), nullptr);
    EXPECT_EQ(button.titleLabel()->font(), Font::boldSystemFont(13));
}

TEST_F(CustomButtonTest, EachUnansweredValueStopsTheStylingWithAnAbstractMethodError) {
    const std::vector<std::pair<const char*, std::function<void(StyledButton&)>>> cases = {
        {"buttonHeight", [](StyledButton& b) { b.height.reset(); }},
        {"textSize", [](StyledButton& b) { b.size.reset(); }},
        {"imageName", [](StyledButton& b) { b.image.reset(); }},
        {"pressedImageName", [](StyledButton& b) { b.pressedImage.reset(); }},
        {"textColor", [](StyledButton& b) { b.color.reset(); }},
        {"disabledTextColor", [](StyledButton& b) { b.disabledColor.reset(); }},
    };
    // Each row uses a fresh button with exactly one value unanswered. This shows that waking asks
    // for each of the six values and that the exception comes out of awakeFromNib.
    for (const auto& [name, unanswer] : cases) {
        StyledButton button;
        unanswer(button);
        expectAbstract([&] { button.awakeFromNib(); }, std::string("awakeFromNib without ") + name);
    }
}

TEST_F(CustomButtonTest, TheBaseAnswersNoValue) {
    // The base CustomButton answers none of the six values, and waking it throws the same error.
    CustomButton button;
    expectAbstract([&] { button.buttonHeight(); }, "buttonHeight");
    expectAbstract([&] { button.textSize(); }, "textSize");
    expectAbstract([&] { button.imageName(); }, "imageName");
    expectAbstract([&] { button.pressedImageName(); }, "pressedImageName");
    expectAbstract([&] { button.textColor(); }, "textColor");
    expectAbstract([&] { button.disabledTextColor(); }, "disabledTextColor");
    expectAbstract([&] { button.awakeFromNib(); }, "awakeFromNib");
}

}  // namespace
}  // namespace kalvani
