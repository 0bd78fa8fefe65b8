#include "platform/simulator/screen_painter.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "tests/platform/simulator/screen_fixture.h"

namespace platform::simulator {
namespace {

using graphics::Color;
using graphics::Rgba8;
using ui::Rect;

class ScreenPainterTest : public testing::ScreenFixture {};

// The picture is the phone's screen at scale 2: the status bar, the views with their colours,
// texts drawn in a real face, and a number in the corner of each element.
TEST_F(ScreenPainterTest, DrawsTheScreenAtTheDeviceScaleWithTextAndNumbers) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    const auto& root = screen->view();
    root->setBackgroundColor(Color::white());
    auto red = std::make_shared<ui::View>(Rect(0, 300, 320, 100));
    red->setBackgroundColor(Color(1, 0, 0));
    root->addSubview(red);
    auto label = std::make_shared<ui::Label>(Rect(10, 10, 300, 40));
    label->setFont(graphics::Font::boldSystemFont(30));
    label->setText("Новости");
    root->addSubview(label);
    auto button = std::make_shared<ui::Button>(Rect(100, 200, 120, 40));
    button->setTitle("ОК", ui::ControlState::Normal);
    root->addSubview(button);
    advance(1);

    const auto snapshot = readScreen(*window_, "phone");
    ASSERT_EQ(snapshot.elements.size(), 1u);
    const auto path = (std::filesystem::temp_directory_path() / "screen_painter_test.png").string();
    ASSERT_EQ(writeScreenshot(*window_, snapshot, path), "");
    const auto picture = graphics::Bitmap::imageWithContentsOfFile(path);
    std::filesystem::remove(path);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixelWidth(), 640);
    EXPECT_EQ(picture->pixelHeight(), 960);

    EXPECT_EQ(picture->pixelAt(300, 5), (Rgba8{0, 0, 0, 255}));     // the status bar
    EXPECT_EQ(picture->pixelAt(20, 700), (Rgba8{255, 0, 0, 255}));  // the red view
    EXPECT_EQ(picture->pixelAt(600, 500), (Rgba8{255, 255, 255, 255}));
    // The label's text is drawn: dark pixels among the white of its first line (20 + 10 points
    // down), and the element's number sits in a red mark at the button's top-left corner.
    int dark = 0;
    for (int x = 20; x < 400; ++x)
        for (int y = 60; y < 120; ++y) dark += picture->pixelAt(x, y).r < 100 ? 1 : 0;
    EXPECT_GT(dark, 200);
    const Rgba8 mark = picture->pixelAt(201, 441);  // (100, 20 + 200) points
    EXPECT_GT(mark.r, 150);
    EXPECT_LT(mark.g, 80);
}

}  // namespace
}  // namespace platform::simulator
