#include "platform/text/glyph_painter.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/graphics_context.h"
#include "platform/text/text_metrics.h"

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

// The first and last inked column of an image, or {-1, -1} when nothing is inked.
std::pair<int, int> inkedSpan(const graphics::Bitmap& image) {
    int first = -1, last = -1;
    for (int x = 0; x < image.pixelWidth(); ++x) {
        for (int y = 0; y < image.pixelHeight(); ++y) {
            if (image.pixelAt(x, y).a > 0) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Each glyph is drawn where layout measured its character, at the face's own width: a bold
// Cyrillic word is as wide as the face draws it alone (not squeezed into a narrower measure),
// and its ink stays within the width layout gave it.
TEST_F(GlyphPainterTest, WordsTakeTheWidthLayoutMeasured) {
    constexpr float kScale = 2;
    for (const char* word : {"Маша", "Тимур", "Кирилл", "дюймов", "Georgia"}) {
        for (const bool bold : {true, false}) {
            SCOPED_TRACE(std::string(word) + (bold ? " bold" : ""));
            const Font font = bold ? Font::boldSystemFont(15) : Font::systemFont(15);
            const double width = textWidth(word, FontMetrics::forFont(font));
            GraphicsContext context(Size(200, 20), kScale);
            context.drawText(word, Rect(0, 0, 200, 20), font, LineBreakMode::Clip);
            auto drawn = context.makeImage();
            auto label = GlyphPainter::shared().paintLabel(word, 15, bold, Color::black(), kScale);
            ASSERT_NE(drawn, nullptr);
            ASSERT_NE(label, nullptr);
            const auto [left, right] = inkedSpan(*drawn);
            const auto [labelLeft, labelRight] = inkedSpan(*label);
            ASSERT_GE(left, 0);
            EXPECT_NEAR(right - left, labelRight - labelLeft, 2);
            EXPECT_LE(right, std::ceil(width * kScale) + 1);
        }
    }
}

// Text that goes on in another run (a link after plain text) starts where the run before it
// ends: the gap between "story" and "link" is the space between them (and the glyphs' side
// bearings), no wider, however long the text before it.
TEST_F(GlyphPainterTest, ARunDrawnAfterAnotherLeavesNoGap) {
    constexpr float kScale = 2;
    for (const char* family : {"Helvetica", "Georgia"}) {
        SCOPED_TRACE(family);
        const Font font = Font::fontWithName(family, 15);
        const auto metrics = FontMetrics::forFont(font);
        const char* text = "Read the whole story ";
        const auto before = static_cast<float>(textWidth(text, metrics));
        GraphicsContext context(Size(300, 20), kScale);
        context.drawText(text, Rect(0, 0, before, 20), font, LineBreakMode::Clip);
        auto plain = context.makeImage();
        context.drawText("link", Rect(before, 0, 100, 20), font, LineBreakMode::Clip);
        auto both = context.makeImage();
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(both, nullptr);
        const int seeEnds = inkedSpan(*plain).second;
        int linkStarts = -1;
        for (int x = seeEnds + 1; x < both->pixelWidth() && linkStarts < 0; ++x)
            for (int y = 0; y < both->pixelHeight(); ++y)
                if (both->pixelAt(x, y).a > 0) {
                    linkStarts = x;
                    break;
                }
        ASSERT_GT(linkStarts, seeEnds);
        const double space = characterWidth(U' ', metrics) * kScale;
        EXPECT_LE(linkStarts - seeEnds, std::ceil(space + 3 * kScale));
    }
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
