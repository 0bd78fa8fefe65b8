/*
 * Checks AlignedLabel, a label that places its text at the top, middle or bottom of its bounds.
 * The fixture builds a 200 by 100 label. Expected widths come from the same text measurement the
 * label uses, so the numbers in the cases pin only the vertical placement. The tests cover the
 * default alignment, the rectangle textRectForBounds returns, the one DrawText operation recorded
 * on render, and the redraw flag that a new alignment sets.
 */
#include "widgets/aligned_label.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/graphics_context.h"
#include "platform/text/text_metrics.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::graphics::Color;
using platform::graphics::DrawOp;
using platform::graphics::Font;
using platform::graphics::GraphicsContext;
using platform::graphics::LineBreakMode;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::graphics::TextAlignment;

class AlignedLabelTest : public kalvani::testing::MainThreadFixture {
  protected:
    // A label 100 points high whose one line of text takes 40 points (Georgia 35).
    std::shared_ptr<AlignedLabel> makeLabel() {
        auto label = std::make_shared<AlignedLabel>(Rect(0, 0, 200, 100));
        label->setFont(Font::fontWithName("Georgia", 35));
        label->setText("Текст");
        label->setBackgroundColor(std::nullopt);
        return label;
    }

    // Expected rectangles take this measured width instead of a fixed number, so the cases hold
    // whatever glyph widths the platform's text metrics report for the font.
    float textWidth(const AlignedLabel& label) const {
        return platform::text::sizeWithFont(label.text(), label.font(), Size{200, 100},
                                            label.lineBreakMode(), 1)
            .width;
    }
};

TEST_F(AlignedLabelTest, StartsAtTheTop) {
    // A default-constructed label, with no frame, font or text set, already reports Top.
    EXPECT_EQ(AlignedLabel().verticalAlignment(), AlignedLabel::Top);
}

TEST_F(AlignedLabelTest, TextRectMovesByTheAlignment) {
    auto label = makeLabel();
    const float w = textWidth(*label);
    // A failed measurement would give zero for every case alike, so a positive width is required
    // before the widths are compared.
    ASSERT_GT(w, 0);
    struct Case {
        int alignment;
        Rect bounds;
        Rect expected;
    };
    // Middle moves down by half the spare height, (100 - 40) / 2 = 30, and Bottom by all of it,
    // 100 - 40 = 60. Values that are none of the three (7, -1) return the bounds unchanged. With
    // origin y 10, Middle lands at 10 + 30 = 40 and Bottom at 10 + 60 = 70. For bounds 45 high,
    // Middle is (45 - 40) / 2 = 2.5.
    const std::vector<Case> cases = {
        {AlignedLabel::Top, Rect(0, 0, 200, 100), Rect(0, 0, w, 40)},
        {AlignedLabel::Middle, Rect(0, 0, 200, 100), Rect(0, 30, w, 40)},
        {AlignedLabel::Bottom, Rect(0, 0, 200, 100), Rect(0, 60, w, 40)},
        {7, Rect(0, 0, 200, 100), Rect(0, 0, 200, 100)},
        {-1, Rect(3, 4, 200, 100), Rect(3, 4, 200, 100)},
        // The bounds' origin carries over.
        {AlignedLabel::Top, Rect(5, 10, 200, 100), Rect(5, 10, w, 40)},
        {AlignedLabel::Middle, Rect(5, 10, 200, 100), Rect(5, 40, w, 40)},
        {AlignedLabel::Bottom, Rect(5, 10, 200, 100), Rect(5, 70, w, 40)},
        // The middle is not rounded.
        {AlignedLabel::Middle, Rect(0, 0, 200, 45), Rect(0, 2.5f, w, 40)},
    };
    for (const auto& c : cases) {
        // One label is reused for every case, so each result depends only on the alignment set
        // just before it.
        label->setVerticalAlignment(c.alignment);
        EXPECT_EQ(label->textRectForBounds(c.bounds, 1), c.expected) << "alignment " << c.alignment;
    }
}

TEST_F(AlignedLabelTest, DrawsTheTextAtTheAlignedRectangle) {
    auto label = makeLabel();
    label->setTextColor(Color::fromBytes(117, 117, 117));
    const float w = textWidth(*label);
    struct Case {
        int alignment;
        Rect drawn;
    };
    // Top, Middle and Bottom draw where textRectForBounds puts them in the 200 by 100 bounds,
    // matching the first three cases of the previous test.
    const std::vector<Case> cases = {
        {AlignedLabel::Top, Rect(0, 0, w, 40)},
        {AlignedLabel::Middle, Rect(0, 30, w, 40)},
        {AlignedLabel::Bottom, Rect(0, 60, w, 40)},
        // Any other value draws in the bounds, where the standard drawing centres the text.
        {5, Rect(0, 30, 200, 40)},
    };
    for (const auto& c : cases) {
        label->setVerticalAlignment(c.alignment);
        // A fresh context for each case keeps operations recorded by earlier renders out of the
        // count.
        GraphicsContext context(Size{200, 100});
        label->renderInContext(context);
        std::vector<DrawOp> texts;
        // Only DrawText operations are kept, so background or other drawing does not affect the
        // check that exactly one text draw happened.
        for (const auto& op : context.operations()) {
            if (op.kind == DrawOp::Kind::DrawText) texts.push_back(op);
        }
        ASSERT_EQ(texts.size(), 1u) << "alignment " << c.alignment;
        EXPECT_EQ(texts[0],
                  DrawOp::drawText("Текст", c.drawn, label->font(), Color::fromBytes(117, 117, 117),
                                   TextAlignment::Left, LineBreakMode::TailTruncation))
            << "alignment " << c.alignment;
    }
}

TEST_F(AlignedLabelTest, ChangingTheAlignmentAsksForARedraw) {
    auto label = makeLabel();
    GraphicsContext context(Size{200, 100});
    // Rendering first clears the redraw flag, as the ASSERT confirms, so the later true can come
    // only from setVerticalAlignment.
    label->renderInContext(context);
    ASSERT_FALSE(label->needsDisplay());
    label->setVerticalAlignment(AlignedLabel::Bottom);
    EXPECT_TRUE(label->needsDisplay());
    EXPECT_EQ(label->verticalAlignment(), AlignedLabel::Bottom);
}

}  // namespace
}  // namespace kalvani
