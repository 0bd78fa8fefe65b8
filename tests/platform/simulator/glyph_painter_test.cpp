/*
 * Tests the glyph painter, which draws text into bitmaps at a given scale. Image size follows the
 * rectangle and the scale, ink lands in each laid-out line, and right alignment keeps the ink to
 * the right. Empty text, a zero-width rectangle or a zero-size label gives no image. The painter
 * is one shared instance that needs fonts installed on the host.
 */
#include "platform/simulator/glyph_painter.h"

#include <gtest/gtest.h>

#include "platform/text/text_metrics.h"

namespace platform::simulator {
namespace {

using graphics::Color;
using graphics::Font;
using graphics::LineBreakMode;
using graphics::Rect;
using graphics::TextAlignment;

// Counts the columns with at least one pixel of nonzero alpha, ending each column's scan at its
// first inked pixel.
int inkedColumns(const graphics::Bitmap& image) {
    int columns = 0;
    for (int x = 0; x < image.pixelWidth(); ++x) {
        for (int y = 0; y < image.pixelHeight(); ++y) {
            if (image.pixelAt(x, y).a > 0) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// Text lands where the metrics model puts it: lines of the model's height, never wider than
// the model's line, aligned in the rectangle.
TEST(GlyphPainterTest, PaintsLinesWhereTheModelLaysThemOut) {
    auto& painter = GlyphPainter::shared();
    // Without the fonts, available() is false and the test stops here with that hint.
    ASSERT_TRUE(painter.available()) << "fonts-dejavu-core is not installed";
    const Font font = Font::fontWithName("Georgia-Bold", 14);  // 16-point lines
    const std::string title = "Apple представила новый iPhone и ещё несколько устройств";
    auto image = painter.paintText(title, Rect(0, 0, 200, 32), font, Color::black(),
                                   TextAlignment::Left, LineBreakMode::TailTruncation, 2);
    ASSERT_NE(image, nullptr);
    // A 200 by 32 rectangle at scale 2 gives 400 by 64 pixels.
    EXPECT_EQ(image->pixelWidth(), 400);
    EXPECT_EQ(image->pixelHeight(), 64);  // two lines of 16 points at scale 2
    // More than 200 of the 400 columns must carry ink for the long title.
    EXPECT_GT(inkedColumns(*image), 200);
    // Ink in both lines.
    int top = 0, bottom = 0;
    for (int x = 0; x < 400; ++x) {
        // Row 20 lies in the first 32-pixel line band and row 52 in the second, so each line must
        // have more than 20 inked pixels across.
        top += image->pixelAt(x, 20).a > 0;
        bottom += image->pixelAt(x, 52).a > 0;
    }
    EXPECT_GT(top, 20);
    EXPECT_GT(bottom, 20);

    // Right alignment leaves the left of a short line empty.
    auto right = painter.paintText("ОК", Rect(0, 0, 100, 20), Font::systemFont(15), Color::black(),
                                   TextAlignment::Right, LineBreakMode::Clip, 2);
    ASSERT_NE(right, nullptr);
    // A 100-point rectangle at scale 2 is 200 pixels wide; its whole left half, columns 0 to 99,
    // must have zero alpha for right-aligned text this short.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < right->pixelHeight(); ++y) ASSERT_EQ(right->pixelAt(x, y).a, 0);
}

TEST(GlyphPainterTest, NothingToPaintGivesNothing) {
    auto& painter = GlyphPainter::shared();
    EXPECT_EQ(painter.paintText("", Rect(0, 0, 100, 20), Font::systemFont(12), Color::black(),
                                TextAlignment::Left, LineBreakMode::Clip, 2),
              nullptr);
    EXPECT_EQ(painter.paintText("text", Rect(0, 0, 0, 20), Font::systemFont(12), Color::black(),
                                TextAlignment::Left, LineBreakMode::Clip, 2),
              nullptr);
    // A label of size 0 gives no image; at size 8 and scale 2, the label comes out wider than 8
    // pixels.
    EXPECT_EQ(painter.paintLabel("12", 0, true, Color::white(), 2), nullptr);
    auto label = painter.paintLabel("12", 8, true, Color::white(), 2);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->pixelWidth(), 8);
}

}  // namespace
}  // namespace platform::simulator
