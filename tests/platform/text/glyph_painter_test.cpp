#include "platform/text/glyph_painter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/graphics_context.h"

namespace platform::text {
namespace {

using graphics::Color;
using graphics::Font;
using graphics::GraphicsContext;
using graphics::LineBreakMode;
using graphics::Rect;
using graphics::Size;
using graphics::TextAlignment;

class GlyphPainterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(GlyphPainter::shared().available()) << "fonts-dejavu-core is not installed";
        GlyphPainter::install();
    }
};

int inkedColumns(const graphics::Bitmap& image, int top, int bottom) {
    int columns = 0;
    for (int x = 0; x < image.pixelWidth(); ++x) {
        for (int y = top; y < bottom; ++y) {
            if (image.pixelAt(x, y).a > 0) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// Text lands where the metrics model puts it: lines of the model's height, never wider than
// the model's line, aligned in the rectangle. Any image context paints it.
TEST_F(GlyphPainterTest, ImagesOfAContextShowTheTextWhereTheModelLaysItOut) {
    const Font font = Font::fontWithName("Georgia-Bold", 14);  // 16-point lines
    const std::string title = "Apple представила новый iPhone и ещё несколько устройств";
    GraphicsContext context(Size(200, 40), 2);
    context.drawText(title, Rect(0, 0, 200, 32), font, LineBreakMode::TailTruncation);
    auto image = context.makeImage();
    ASSERT_NE(image, nullptr);
    EXPECT_GT(inkedColumns(*image, 0, 32), 200);  // the first line
    EXPECT_GT(inkedColumns(*image, 32, 64), 20);  // the second
    EXPECT_EQ(inkedColumns(*image, 66, 80), 0);   // nothing below the two lines

    // Right alignment leaves the left of a short line empty.
    GraphicsContext right(Size(100, 20), 2);
    right.drawText("ОК", Rect(0, 0, 100, 20), Font::systemFont(15), LineBreakMode::Clip,
                   TextAlignment::Right);
    auto ok = right.makeImage();
    ASSERT_NE(ok, nullptr);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < ok->pixelHeight(); ++y) ASSERT_EQ(ok->pixelAt(x, y).a, 0);
    EXPECT_GT(inkedColumns(*ok, 0, 40), 10);
}

// Text drawn moved and clipped lands in the clip only, in its colour and the context's alpha.
TEST_F(GlyphPainterTest, TextFollowsTheTransformTheClipAndTheColour) {
    GraphicsContext context(Size(100, 60), 2, /*opaque=*/true);
    context.translateCTM(0, 20);
    context.clipToRect(Rect(0, 0, 50, 20));
    context.setFillColor(Color(1, 0, 0));
    context.drawText("Маша Тимур Кирилл Маша Тимур", Rect(0, 0, 100, 20), Font::boldSystemFont(14),
                     LineBreakMode::Clip);
    auto image = context.makeImage();
    ASSERT_NE(image, nullptr);
    int red = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 200; ++x) {
            const auto pixel = image->pixelAt(x, y);
            if (y < 40 || y >= 80 || x >= 100) {
                ASSERT_EQ(pixel.r, 0) << x << "," << y << " is outside the clip";
            } else {
                red += pixel.r > 128 ? 1 : 0;
                ASSERT_EQ(pixel.g, 0);
            }
        }
    }
    EXPECT_GT(red, 100);
}

// A canvas that records which rows were painted.
class RecordingCanvas : public graphics::TextCanvas {
  public:
    explicit RecordingCanvas(Box visible) : visible_(visible) {}
    Rect deviceRect() const override { return Rect(0, 0, 600, 1e6f); }
    float scaleX() const override { return 2; }
    float scaleY() const override { return 2; }
    Box visible() const override { return visible_; }
    void blendRow(int x, int y, const std::uint8_t*, int count) override {
        rows.push_back(y);
        pixels += count;
        EXPECT_GE(x, visible_.left);
        EXPECT_LE(x + count, visible_.right);
    }
    std::vector<int> rows;
    long pixels = 0;

  private:
    Box visible_;
};

// A text of thousands of lines paints only the lines that show, whatever its length.
TEST_F(GlyphPainterTest, OnlyWhatShowsIsPainted) {
    std::string text;
    while (text.size() < 100'000) text += "Кирилл дюймов Маша ";
    const auto op =
        graphics::DrawOp::drawText(text, Rect(0, 0, 300, 1e6f), Font::boldSystemFont(15),
                                   Color::black(), TextAlignment::Left, LineBreakMode::WordWrap);
    RecordingCanvas canvas({0, 1000, 300, 1100});
    GlyphPainter::shared().paintText(op, canvas);
    ASSERT_FALSE(canvas.rows.empty());
    for (int y : canvas.rows) {
        ASSERT_GE(y, 1000);
        ASSERT_LT(y, 1100);
    }
    EXPECT_LE(canvas.pixels, 300L * 100);
}

TEST_F(GlyphPainterTest, LabelsOfTheSimulator) {
    auto& painter = GlyphPainter::shared();
    EXPECT_EQ(painter.paintLabel("12", 0, true, Color::white(), 2), nullptr);
    EXPECT_EQ(painter.paintLabel("", 8, true, Color::white(), 2), nullptr);
    auto label = painter.paintLabel("12", 8, true, Color::white(), 2);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->pixelWidth(), 8);
}

}  // namespace
}  // namespace platform::text
